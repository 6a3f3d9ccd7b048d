/*
 * Lays out and draws a text node with a font. Text from setProperties or setText, where key and
 * template_key are looked up in the current localization, is cut to a laid-out start when too
 * long. relayout then measures it and either word-wraps it into lines at the node's width, for a
 * node that fills its parent or has a fixed size, or keeps it on one line, scaled by fit_ to stay
 * within maxWidth_ and sized to itself when the parent aligns it. buildDrawData turns the layout
 * into glyph data, which draw builds lazily and which changes of text, font or alignment discard.
 * draw scales a fitted label and adds a shadow, an outline, or both.
 */
#include "scene/Text.h"

#include "core/Locale.h"
#include "core/Localization.h"
#include "core/Log.h"
#include "core/ResourceManager.h"
#include "core/StringUtils.h"
#include "render/DrawData.h"
#include "render/Render.h"
#include "render/fonts/Font.h"
#include "scene/LoadContext.h"
#include "widgets/UiDefaults.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace vorn {

namespace {

// Values 1 to 3 count as aligned by the parent; any other value does not.
bool isAligned(int align) { return align >= 1 && align <= 3; }

std::string localText(const std::string& key) { return Localization::instance()->current()->text(key); }

// Of a text longer than a node lays out, the start that it lays out and
// draws; empty for a text that fits.
std::string laidOutStart(const std::string& text, const std::string& name) {
    // A text of exactly maxLength bytes still fits.
    if (text.size() <= Text::maxLength) return {};
    std::string start = cutToWholeCharacters(text, Text::maxLength);
    // The log reports both the full size and the size of the start that was kept.
    log("Text %s: %zu bytes, more than a text node lays out; the first %zu are shown", name.c_str(), text.size(),
        start.size());
    return start;
}

// Draws the data shifted by (dx, dy), restoring the matrix so each shift stays local.
void drawAt(Render& render, const DrawData& data, float dx, float dy) {
    render.pushMatrix();
    render.multMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(dx, dy, 0.0f)));
    data.draw();
    render.popMatrix();
}

} // namespace

Text::Text() = default;

// No node name exists yet, so a log line for a long text here names none.
Text::Text(const std::string& text) : text_(text), displayText_(text_), laidOutStart_(laidOutStart(text_, "")) {}

Text::~Text() = default;

void Text::setProperties(const Attributes& attributes) {
    Node::setProperties(attributes);
    std::string text;
    std::string key;
    std::string templateText;
    std::string templateKey;
    std::string fontName;
    float fontSize = 0.0f;
    // Font, template and text are gathered and applied after the loop, so their order does not
    // matter. The other keys take effect as they are read: "shadow_offset" then "shadow_offset_x"
    // sets both and then one, while the reverse order loses the single one.
    LoadContext::each(attributes, [&](const std::string& name, const Value& value) {
        if (name == "text") {
            text = value.toString();
        } else if (name == "key") {
            key = value.toString();
        } else if (name == "template") {
            templateText = value.toString();
        } else if (name == "template_key") {
            templateKey = value.toString();
        } else if (name == "font") {
            fontName = value.toString();
        } else if (name == "font_size" || name == "fontSize") {
            fontSize = value.asFloat();
        } else if (name == "align") {
            const std::string align = value.toString();
            // An unknown align value keeps the current alignment.
            if (align == "left") alignment_ = ALIGN_LEFT;
            else if (align == "right") alignment_ = ALIGN_RIGHT;
            else if (align == "center") alignment_ = ALIGN_CENTER;
            else if (align == "width") alignment_ = ALIGN_WIDTH;
        } else if (name == "dataSource") {
            setDataSource(value.toString());
        } else if (name == "w") {
            setSize({value.asFloat(), size_.y});
            // Either "w" or "h" marks the size as fixed, which makes relayout wrap to the width.
            fixedSize_ = true;
        } else if (name == "h") {
            setSize({size_.x, value.asFloat()});
            fixedSize_ = true;
        } else if (name == "max_width" || name == "maxWidth") {
            maxWidth_ = value.asFloat();
        } else if (name == "shadow_color" || name == "shadowColor") {
            shadowColor_ = Color(value.toString());
            // A shadow colour turns the shadow on. An outline width turns the outline on; an
            // outline colour alone does not.
            shadow_ = true;
        } else if (name == "shadow_offset" || name == "shadowOffset") {
            const float offset = value.asFloat();
            shadowOffset_ = {offset, offset};
        } else if (name == "shadow_offset_x" || name == "shadowOffsetX") {
            shadowOffset_.x = value.asFloat();
        } else if (name == "shadow_offset_y" || name == "shadowOffsetY") {
            shadowOffset_.y = value.asFloat();
        } else if (name == "outlineWidth" || name == "outline_width") {
            outlineWidth_ = value.asFloat();
            outline_ = true;
        } else if (name == "outlineColor" || name == "outline_color") {
            outlineColor_ = Color(value.toString());
        }
    });
    // The font is looked up even when no name or size was given; onSetup falls back to the default
    // font only when this lookup gives none.
    font_ = ResourceManager::instance()->getFont(fontName, fontSize);
    template_ = templateKey.empty() ? templateText : localText(templateKey);
    // A key wins over plain text, as template_key wins over template.
    setText(key.empty() ? text : localText(key));
    if (isOnStage()) relayout();
}

void Text::onSetup() {
    if (!font_) font_ = UiDefaults::instance()->defaultFont();
    if (font_) font_->prepareTextures();
}

void Text::onEnterStage() {
    // The data source is connected before the node enters, and the layout is redone only if the
    // node is on stage afterwards.
    DataSourceListener::connect();
    Node::onEnterStage();
    if (isOnStage()) relayout();
}

void Text::setText(const std::string& text) {
    drawData_.reset();
    text_ = text;
    displayText_ = text_;
    laidOutStart_ = laidOutStart(text_, name_);
    // Until the next layout the new text is drawn as it is, never the
    // lines of the old one.
    clearWrapping();
    if (isOnStage()) relayout();
    // Placement in the parent runs even off stage, using the current size.
    layoutInParent(size_);
}

void Text::setAlignment(int alignment) {
    // An unchanged alignment keeps the draw data already built.
    if (alignment == alignment_) return;
    alignment_ = alignment;
    drawData_.reset();
    refresh();
}

void Text::setFont(const std::shared_ptr<Font>& font) {
    if (font == font_) return;
    font_ = font;
    drawData_.reset();
    refresh();
}

void Text::refresh() {
    if (isOnStage()) relayout();
}

void Text::clearWrapping() {
    wrapped_ = false;
    lines_.clear();
}

void Text::relayout() {
    if (!font_) return;
    if (text_.empty()) {
        clearWrapping();
        return;
    }
    // Only the laid-out start is measured, not the whole text.
    measuredSize_ = font_->measure(laidOut());
    fit_ = 1.0f;
    // On the wrapped path the width stays and the height becomes lines times line height, so 3
    // lines at 20 give 60. If wordWrap found no width, lines_ is empty and the height becomes 0.
    if (isFillParent() || fixedSize_) {
        wordWrap();
        singleLineOffsets();
        const float height = font_->lineHeight() * static_cast<float>(lines_.size());
        if (height != size_.y) {
            size_.y = height;
            // A centred anchor follows the new height at the next draw.
            transformDirty_ = true;
        }
        layoutInParent(size_);
        return;
    }
    // Only unwrapped labels shrink: measured 300 by 40 against a maxWidth_ of 200 gives fit_ 0.667
    // and a measured size of 200 by about 26.7.
    if (maxWidth_ > 0.0f && measuredSize_.x > maxWidth_) {
        fit_ = maxWidth_ / measuredSize_.x;
        measuredSize_ *= fit_;
    }
    const bool centered = isCenterParent();
    // Not placed by the parent: the node keeps its size and aligns the line inside it.
    if (!isAligned(getParentAlign()) && !isAligned(getParentVAlign()) && !centered) {
        singleLineOffsets();
        return;
    }
    if (isAligned(getParentAlign()) || centered) alignment_ = ALIGN_LEFT;
    // Offsets are taken against zero width. A left line starts at 0; a right or centred line kept
    // by vertical-only alignment, measured 120 wide, starts at -120 or -60.
    setSize({0.0f, 0.0f});
    singleLineOffsets();
    // Vertical alignment moves the line down by the font's base, scaled by fit_ like the rest.
    if (isAligned(getParentVAlign()) || centered) offset_.y = font_->base() * fit_;
    setSize(measuredSize_);
    layoutInParent(measuredSize_);
}

void Text::singleLineOffsets() {
    if (!font_ || text_.empty()) return;
    const float width = size_.x;
    // Width 200 and measured 120 give offset x 80 for right and 40 for centre; ALIGN_WIDTH keeps
    // the previous offset.
    switch (alignment_) {
    case ALIGN_LEFT: offset_ = {0.0f, 0.0f, 0.0f}; break;
    case ALIGN_RIGHT: offset_ = {width - measuredSize_.x, 0.0f, 0.0f}; break;
    case ALIGN_CENTER: offset_ = {(width - measuredSize_.x) * 0.5f, 0.0f, 0.0f}; break;
    default: break;
    }
}

void Text::wordWrap() {
    const float width = size_.x;
    if (width <= 0.0f) {
        // Nothing to wrap to: the text is drawn as it is.
        displayText_ = text_;
        clearWrapping();
        return;
    }
    // A word may carry line breaks; only its part before the first break is tested against the
    // line.
    const std::vector<std::string> words = splitWords(laidOut());
    displayText_ = words.front();
    // Only the line being built is measured: the text so far would cost
    // time growing with its length, and a font that measures its widest
    // line would judge by the wrong one.
    std::string line = displayText_.substr(displayText_.rfind('\n') + 1);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const std::size_t lineBreak = word.find('\n');
        const std::string firstPart = word.substr(0, lineBreak);
        std::string candidate = line;
        candidate += ' ';
        candidate += firstPart;
        // With words "ab", "cd", "ef" and room for "ab cd" but not "ab cd ef", the result is "ab
        // cd\nef". A word too wide for the whole width still gets a line of its own, and the first
        // word never has a break before it.
        if (font_->measure(candidate).x <= width) {
            displayText_ += ' ';
            line = std::move(candidate);
        } else {
            displayText_ += '\n';
            line = firstPart;
        }
        displayText_ += word;
        // After a word with its own break, the line being measured is whatever follows its last
        // break.
        if (lineBreak != std::string::npos) line = word.substr(word.rfind('\n') + 1);
    }
    // lines_ is split before the tail is appended, so it covers only the laid-out part.
    lines_ = split(displayText_, "\n");
    wrapped_ = true;
    // What was not laid out follows as it is.
    displayText_.append(text_, laidOut().size());
}

float Text::lineOffset(float lineWidth) const {
    const float width = size_.x;
    switch (alignment_) {
    case ALIGN_RIGHT: return width - lineWidth;
    case ALIGN_CENTER: return (width - lineWidth) * 0.5f;
    // Left and justified lines start at 0.
    default: return 0.0f;
    }
}

void Text::buildDrawData() {
    if (!wrapped_) {
        // Built at the font's size: draw scales a fitted label down.
        drawData_ = font_->buildDrawData(offset_ / fit_, laidOut(), 0.0f);
        return;
    }
    auto data = std::make_shared<DrawData>();
    // The first line sits on the font's base and each next one a line height lower, even after a
    // line that builds no data.
    float y = font_->base();
    for (const std::string& line : lines_) {
        std::shared_ptr<DrawData> built;
        if (alignment_ == ALIGN_WIDTH) {
            const auto blanks = std::count(line.begin(), line.end(), ' ');
            const float extra = blanks > 0 ? (size_.x - font_->measure(line).x) / static_cast<float>(blanks) : 0.0f;
            built = font_->buildDrawData({0.0f, y, 0.0f}, line, extra);
        } else {
            const float x = alignment_ == ALIGN_LEFT ? 0.0f : lineOffset(font_->measure(line).x);
            built = font_->buildDrawData({x, y, 0.0f}, line, 0.0f);
        }
        if (built) data->append(*built);
        y += font_->lineHeight();
    }
    drawData_ = std::move(data);
}

void Text::draw() {
    if (!font_) return;
    Render* render = Render::instance();
    if (!render) return;
    // Draw data is rebuilt on the first draw after any reset.
    if (!drawData_) buildDrawData();
    if (!drawData_) return;
    // Wrap flags stay from whatever drew last; glyph quads must not repeat.
    render->setTextureWrap(0, 0);
    const bool fitted = fit_ != 1.0f;
    if (fitted) {
        render->pushMatrix();
        render->multMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(fit_, fit_, 1.0f)));
    }
    // The shadow path also draws the outline when both are on; the outline path alone handles an
    // outline without shadow.
    if (shadow_) drawShadowed(*render);
    else if (outline_) drawOutlined(*render);
    else drawData_->draw();
    if (fitted) render->popMatrix();
}

void Text::drawOutlineCopies(Render& render) const {
    const float w = outlineWidth_;
    // Eight copies: four along the axes at distance w, and four on the diagonals at (±w, ±w).
    const float offsets[8][2] = {{w, 0}, {0, w}, {-w, 0}, {0, -w}, {w, w}, {-w, w}, {-w, -w}, {w, -w}};
    for (const auto& o : offsets) drawAt(render, *drawData_, o[0], o[1]);
}

// The outline in the node's colour times the outline colour, the glyphs
// over it in the node's colour (which the traversal has already applied).
void Text::drawOutlined(Render& render) const {
    render.pushColor();
    render.multiplyColor(outlineColor_);
    drawOutlineCopies(render);
    render.popColor();
    drawData_->draw();
}

// The shadow takes the colour in force above this node, not the node's
// own: the traversal's colour is taken off for it and put back exactly.
void Text::drawShadowed(Render& render) const {
    const Color own = render.getColor();
    // Relies on the traversal having pushed this node's colour, so popping it exposes the colour
    // above.
    render.popColor();
    render.pushMatrix();
    render.multMatrix(glm::translate(glm::mat4(1.0f), glm::vec3(shadowOffset_.x, shadowOffset_.y, 0.0f)));
    render.pushColor();
    render.multiplyColor(shadowColor_);
    // With an outline, the shadow consists of the outline copies only; otherwise it is the glyphs
    // themselves.
    if (outline_) drawOutlineCopies(render);
    else drawData_->draw();
    render.popColor();
    render.popMatrix();
    render.pushColor();
    // The colour is pushed again and set to the node's own, so the traversal's later pop still
    // balances.
    render.setColor(own);
    if (outline_) drawOutlined(render);
    else drawData_->draw();
}

} // namespace vorn
