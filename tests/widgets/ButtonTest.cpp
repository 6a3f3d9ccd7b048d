// Buttons: the default look, labels from text, keys and data sources, the
// looks through hover, press, release and the enabled flag, the order of
// effect, script and click event, and scenes replaced from inside a click.
#include "widgets/Button.h"

#include "core/DataSource.h"
#include "core/EventDispatcher.h"
#include "core/Localization.h"
#include "core/Locale.h"
#include "core/ResourceManager.h"
#include "core/VM.h"
#include "scene/Effect.h"
#include "scene/Image.h"
#include "scene/Text.h"
#include "widgets/CheckBox.h"
#include "widgets/DragBox.h"
#include "widgets/RadioButton.h"

#include "WidgetFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::Button;
using vorn::Node;

// Collects the names of the visible children in order. Effect nodes are skipped because a click's
// effect is added as a child of the button, and it would otherwise appear beside the look that is
// showing.
std::vector<std::string> visibleChildren(const Node& node) {
    std::vector<std::string> names;
    for (const auto& c : node.children()) {
        if (c->isVisible() && !dynamic_cast<vorn::Effect*>(c.get())) names.push_back(c->getName());
    }
    return names;
}

// The button covers x 100 to 300 and y 100 to 160. The tests point at (150, 120) to be over it and
// at (500, 500) to be away from it. The click script calls count('b'); the click-order test
// registers its own count to record when the script runs.
const char* const looks = R"~(<scene>
  <button name="b" x="100" y="100" w="200" h="60" on_click="count('b')">
    <container name="default" w="200" h="60"/>
    <container name="active" w="200" h="60"/>
    <container name="pressed" w="200" h="60"/>
    <container name="disabled" w="200" h="60"/>
  </button>
</scene>)~";

class Buttons : public vorn::test::WidgetFixture {
protected:
    // Effect files found under the test's folder first.
    void effectFiles() {
        // Writes two effect files under data/effects in the test folder and adds that folder as a
        // search path. A click then makes a container named "spark" and an inactive click makes
        // one named "thud", so a test can tell which effect played by looking for that name under
        // the button.
        std::filesystem::create_directories(dir.path() / "data/effects");
        vorn::test::writeBytes(dir.file("data/effects/click.xml"), R"~(<effect><container name="spark"/></effect>)~");
        vorn::test::writeBytes(dir.file("data/effects/click_inact.xml"),
                               R"~(<effect><container name="thud"/></effect>)~");
        vorn::ResourceManager::instance()->addSearchPath(dir.path().string());
    }
};

TEST_F(Buttons, AButtonWithoutChildrenMakesItsOwnLook) {
    start(R"~(<scene><button name="Play" w="120" h="40"/><button x="200" w="80" h="30"/></scene>)~");
    auto named = find<Button>("Play");
    // The button gets three generated looks, default, active and pressed, and no disabled look.
    ASSERT_EQ(named->children().size(), 3u);
    const struct {
        const char* name;
        vorn::Color color;
        glm::vec2 position;
    } expected[] = {{"default", vorn::Color(0xA0A0A0A0u), {0, 0}},
                    {"active", vorn::Color(0xA0AAD696u), {0, 0}},
                    {"pressed", vorn::Color(0xA0AAD696u), {2, 2}}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& look = named->children()[i];
        EXPECT_EQ(look->getName(), expected[i].name);
        EXPECT_EQ(look->getPosition(), expected[i].position);
        EXPECT_EQ(look->getSize(), glm::vec2(120, 40));
        // In each generated look the rectangle comes first and the label second, and both are
        // sized to the button.
        ASSERT_EQ(look->children().size(), 2u);
        auto* rectangle = dynamic_cast<vorn::Image*>(look->children()[0].get());
        ASSERT_NE(rectangle, nullptr);
        EXPECT_EQ(rectangle->getColor(), expected[i].color);
        EXPECT_EQ(rectangle->getSize(), glm::vec2(120, 40));
        auto* label = dynamic_cast<vorn::Text*>(look->children()[1].get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), "Play");
        EXPECT_TRUE(label->isCenterParent());
    }
    EXPECT_EQ(visibleChildren(*named), std::vector<std::string>{"default"});

    // The second button has no name, so it is taken by its place among the scene's children.
    auto plain = std::dynamic_pointer_cast<Button>(run.app.runningScene()->children()[1]);
    ASSERT_EQ(plain->children().size(), 3u);
    // Without a name there is no label. Each look is then a bare Image, and active and pressed use
    // different colours from the labelled button's rectangles; default keeps the same grey.
    const vorn::Color opaque[] = {vorn::Color(0xA0A0A0A0u), vorn::Color(0xFFAAD696u), vorn::Color(0xFFAAD696u)};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* rectangle = dynamic_cast<vorn::Image*>(plain->children()[i].get());
        ASSERT_NE(rectangle, nullptr);
        EXPECT_EQ(rectangle->getName(), expected[i].name);
        EXPECT_EQ(rectangle->getColor(), opaque[i]);
        EXPECT_EQ(rectangle->getPosition(), expected[i].position);
        EXPECT_TRUE(rectangle->children().empty());
    }
}

TEST_F(Buttons, TheLabelReachesEveryTextAndTheKeyWins) {
    vorn::Localization::instance()->current()->setText("play.label", "Let's go");
    start(R"~(<scene>
  <button name="b" w="100" h="40" text="Go" key="play.label">
    <container name="default"><text name="t1"/><container><text name="t2"/></container></container>
    <container name="active"><container><container><text name="t3"/></container></container></container>
  </button>
  <button name="c" w="100" h="40" text="Plain" dataSource="button.label">
    <container name="default"><text name="t4"/></container>
  </button>
  <button name="d" w="100" h="40" key="no.such.key"><text name="t5"/></button>
</scene>)~");
    // The key's localized text reaches texts at any depth inside any look, and it replaces the
    // button's own text attribute "Go".
    for (const char* name : {"t1", "t2", "t3"}) EXPECT_EQ(find<vorn::Text>(name)->getText(), "Let's go") << name;
    // A key with no entry shows the key itself.
    EXPECT_EQ(find<vorn::Text>("t5")->getText(), "no.such.key");
    // The data source wins over the label once it speaks.
    vorn::DataSource::get("button.label")->set(vorn::Value("Bound"));
    // Before the source was set, this text showed the button's text "Plain".
    EXPECT_EQ(find<vorn::Text>("t4")->getText(), "Bound");
    // A text added later keeps its own.
    auto late = std::make_shared<vorn::Text>();
    late->setText("mine");
    find("b")->addChild(late);
    EXPECT_EQ(late->getText(), "mine");
}

TEST_F(Buttons, TheLooksFollowHoverPressReleaseAndTheEnabledFlag) {
    start(looks);
    auto b = find<Button>("b");
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"default"});
    // A move is only queued, so the look changes when deliver() runs the queue. Press and release
    // change it at once.
    move(150, 120);
    deliver();
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"active"});
    press(150, 120);
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"pressed"});
    release(150, 120);
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"active"});
    move(500, 500);
    deliver();
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"default"});
    // The pointer is away by now, so enabling the button again brings back "default", not
    // "active".
    b->setEnabled(false);
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"disabled"});
    b->setEnabled(true);
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"default"});
}

// Hover queued before the button was disabled (the pointer moving on in the
// frame of the click that disabled it) must not make it look clickable, nor
// may any hover after; a button disabled in its file looks it from set-up.
TEST_F(Buttons, ADisabledButtonKeepsItsDisabledLookThroughHover) {
    start(R"~(<scene>
  <button name="b" x="100" y="100" w="200" h="60">
    <container name="default"/><container name="active"/><container name="disabled"/>
  </button>
  <button name="off" x="100" y="300" w="200" h="60" enabled="0">
    <container name="default"/><container name="active"/><container name="disabled"/>
  </button>
</scene>)~");
    auto b = find<Button>("b");
    // enabled="0" in the file is enough to show the disabled look without any call.
    EXPECT_EQ(visibleChildren(*find("off")), std::vector<std::string>{"disabled"});
    // The move is queued while the button is still enabled and delivered after it is disabled. The
    // hover must still leave "disabled" in place.
    move(150, 120);
    b->setEnabled(false);
    deliver();
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"disabled"});
    move(500, 500);
    deliver();
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"disabled"});
    // Once the button is enabled again, hover reaches it and "active" shows.
    b->setEnabled(true);
    move(150, 120);
    deliver();
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"active"});
}

TEST_F(Buttons, APressedButtonWithoutAPressedLookShowsActiveAndADisabledOneWithoutALookShowsNothing) {
    start(R"~(<scene><button name="b" w="100" h="40">
      <container name="default"/><container name="active"/></button></scene>)~");
    auto b = find<Button>("b");
    // With no pressed look, a press shows active.
    press(50, 20);
    EXPECT_EQ(visibleChildren(*b), std::vector<std::string>{"active"});
    b->setEnabled(false);
    // With no disabled look, disabling hides every look rather than leaving the last one shown.
    EXPECT_TRUE(visibleChildren(*b).empty());
}

TEST_F(Buttons, AClickPlaysTheEffectRunsTheScriptAndThenPostsTheEvent) {
    effectFiles();
    start(looks);
    auto b = find<Button>("b");
    std::vector<std::string> order;
    // This runs as the button's click script. It notes whether the click effect is already a child
    // and whether the active look is showing at that moment.
    vorn::VM::registerFunction("count", std::function<void(const std::string&)>([&](const std::string&) {
                                   bool effect = false;
                                   for (const auto& c : b->children()) effect = effect || dynamic_cast<vorn::Effect*>(c.get());
                                   order.push_back(effect ? "script after the effect" : "script before the effect");
                                   order.push_back(b->findChild("active", false)->isVisible() ? "active" : "not active");
                                   // Delivered in posting order: this one comes before the click
                                   // only when the script ran before the click was posted.
                                   vorn::DataSource::get("button.probe")->set(vorn::Value(1));
                               }));
    // The probe's change event is queued by the script. Its place in the order shows whether the
    // script ran before the click event was posted.
    vorn::EventDispatcher::instance()->addListener(vorn::DataSource::get("button.probe"),
                                                   typeid(vorn::DataSource::ChangedEvent),
                                                   [&](vorn::Event*) { order.push_back("script's event"); });
    vorn::EventDispatcher::instance()->addListener(b.get(), typeid(Button::ClickEvent),
                                                   [&](vorn::Event*) { order.push_back("click"); });
    // The press began elsewhere: a release over the button still clicks.
    press(500, 500);
    release(150, 120);
    deliver();
    // The effect comes first, then the script, which sees the active look. The click event is
    // delivered after the event the script posted.
    EXPECT_EQ(order, (std::vector<std::string>{"script after the effect", "active", "script's event", "click"}));
    // "spark" comes from click.xml, so the enabled button played the click effect.
    ASSERT_NE(b->findChild("spark", true), nullptr);
}

TEST_F(Buttons, AnEmptyScriptStillClicksAndADisabledButtonOnlyThuds) {
    effectFiles();
    start(R"~(<scene><button name="b" w="100" h="40"/></scene>)~");
    auto b = find<Button>("b");
    // The counter goes up for each ClickEvent the dispatcher delivers from the button.
    auto clicks = listen(b.get(), typeid(Button::ClickEvent));
    click(50, 20);
    deliver();
    EXPECT_EQ(*clicks, 1);
    EXPECT_NE(b->findChild("spark", true), nullptr);

    b->setEnabled(false);
    // The routing passes a disabled button by; only a direct call reaches it.
    click(50, 20);
    // Calling mouseUp directly bypasses the routing. The disabled button plays the inactive effect
    // ("thud") and posts no click, so the count stays at 1.
    b->mouseUp({50, 20}, vorn::BUTTON_LEFT);
    deliver();
    EXPECT_EQ(*clicks, 1);
    EXPECT_NE(b->findChild("thud", true), nullptr);
}

TEST_F(Buttons, TheClickScriptChangesTheSourceTheLabelFollows) {
    // Adds one to the int held by button.clicks. The button's label is bound to that source, so it
    // follows each click.
    vorn::VM::registerFunction("tally", std::function<void()>([] {
                                   vorn::DataSource* clicks = vorn::DataSource::get("button.clicks");
                                   clicks->set(vorn::Value(clicks->value().asInt() + 1));
                               }));
    // The source is set before the scene starts, so the label already reads "0" after set-up.
    vorn::DataSource::get("button.clicks")->set(vorn::Value(0));
    // The click script makes two calls: tally updates the bound source, and count records the
    // click for the check below.
    start(R"~(<scene><button name="b" w="100" h="40" on_click="tally(); count('b')" dataSource="button.clicks">
      <container name="default"><text name="label"/></container></button></scene>)~");
    EXPECT_EQ(find<vorn::Text>("label")->getText(), "0");
    click(50, 20);
    click(50, 20);
    EXPECT_EQ(count("b"), 2);
    EXPECT_EQ(vorn::DataSource::get("button.clicks")->value(), vorn::Value(2));
    EXPECT_EQ(find<vorn::Text>("label")->getText(), "2");
}

TEST_F(Buttons, ASecondSetUpDoesNotDoubleTheHoverListeners) {
    start(looks);
    auto b = find<Button>("b");
    // This count includes the hover listeners added by the first set-up. A second onSetup must
    // leave it unchanged.
    const std::size_t listeners = vorn::EventDispatcher::instance()->listenerCount(b.get());
    b->onSetup();
    EXPECT_EQ(vorn::EventDispatcher::instance()->listenerCount(b.get()), listeners);
    EXPECT_TRUE(b->isStateStop());
}

// The button and the toggles hear their press and release in the routing,
// their hover at the frame's dispatcher pass: a look a press shows in the
// frame of its enter gives way to "active" once the frame has run, and the
// hover looks keep a toggle's mark.
TEST_F(Buttons, HoverLooksComeAtTheFramesPassAfterThePressesOfTheFrame) {
    // The three widgets are each 40 wide, at x 0, 50 and 100, so the x values in the cases fall in
    // their middles.
    start(R"~(<scene>
      <button name="b" x="0" w="40" h="40"/>
      <checkbox name="c" x="50" w="40" h="40"/>
      <radio_button name="r" x="100" w="40" h="40" value="on" dataSource="hover.r"/>
    </scene>)~");
    using Looks = std::vector<std::string>;
    struct Case {
        const char* name;
        float x;
        Looks mark;
    };
    // Each case names a widget and the x of its centre. A toggle adds its "mark" to the expected
    // looks once a click has turned it on.
    const Case cases[] = {{"b", 20, {}}, {"c", 70, {"mark"}}, {"r", 120, {"mark"}}};
    const float frame = 1.0f / 60.0f;
    for (const Case& c : cases) {
        const auto widget = find(c.name);
        // Appends the widget's mark, if it has one, to the expected looks.
        const auto with = [&c](Looks shown) {
            shown.insert(shown.end(), c.mark.begin(), c.mark.end());
            return shown;
        };
        // Hover waits for the frame's pass, so "default" still shows until run.step.
        move(c.x, 20);
        EXPECT_EQ(visibleChildren(*widget), Looks{"default"}) << c.name;
        run.step(frame);
        EXPECT_EQ(visibleChildren(*widget), Looks{"active"}) << c.name;
        // The click turns a toggle on; its mark then shows with every look.
        press(c.x, 20);
        release(c.x, 20);
        move(500, 500);
        run.step(frame);
        EXPECT_EQ(visibleChildren(*widget), with({"default"})) << c.name;

        // Entry and press happen in one frame. The press shows "pressed" at once, and the frame's
        // hover pass then replaces it with "active" even though the button is still held.
        move(c.x, 20);
        press(c.x, 20);
        EXPECT_EQ(visibleChildren(*widget), with({"pressed"})) << c.name;
        run.step(frame);
        EXPECT_EQ(visibleChildren(*widget), with({"active"})) << c.name;
        // The release lands away from every widget, so it neither clicks nor changes a toggle.
        // Leaving the widget and stepping a frame lets the next case start from an idle widget.
        release(c.x + 200, 300);
        move(500, 500);
        run.step(frame);
    }
}

// The click script makes another scene current while the old one is still
// handling the release: the button, the drag box above it and the old
// scene must outlive that call (run under AddressSanitizer).
class SceneSwitch : public vorn::test::WidgetFixture,
                    public ::testing::WithParamInterface<std::string> {};

TEST_P(SceneSwitch, AClickThatReplacesTheSceneFinishesSafely) {
    // Fixes the drag box's clock at zero for the whole test. The clock is cleared at the end so
    // later tests use their own.
    vorn::DragBox::setClockForTesting([] { return std::int64_t{0}; });
    start(GetParam());
    // Weak pointers let the test check that the old scene and the button are destroyed once
    // nothing holds them.
    std::weak_ptr<vorn::Scene> old = run.app.runningScene();
    std::weak_ptr<Node> button = find("go");
    // The next scene is loaded before the press, so the click script only has to make it current.
    auto next = load(R"~(<scene><container name="next"/></scene>)~");
    vorn::VM::registerFunction("switchScene", std::function<void()>([&] { run.app.runScene(next); }));
    press(150, 120);
    move(155, 120);
    release(155, 120);
    // A check box hears its release when the frame delivers the events.
    run.step(1.0f / 60.0f);
    // A single frame is enough: the click has switched scenes, and nothing still holds the old
    // scene or its button.
    EXPECT_EQ(run.app.runningScene(), next);
    EXPECT_TRUE(old.expired());
    EXPECT_TRUE(button.expired());
    // A further frame runs the new scene with no use of the old one.
    run.step(1.0f / 60.0f);
    EXPECT_NE(find("next"), nullptr);
    vorn::DragBox::setClockForTesting({});
}

// Names follow the order of the values in the instantiation below. A new value needs its name
// added here, or the index runs past the array.
std::string sceneName(const ::testing::TestParamInfo<std::string>& param) {
    const char* names[] = {"Button", "ButtonInADragBox", "CheckBox"};
    return names[param.index];
}

// The three scenes put the click in a plain button, in a button inside a drag box, and in a check
// box whose change script switches the scene.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneSwitch,
    ::testing::Values(R"~(<scene><button name="go" x="100" y="100" w="200" h="60" on_click="switchScene()"/></scene>)~",
                      R"~(<scene><dragbox x="100" y="100" w="400" h="200" min_displacement_x="-100">
                            <button name="go" w="200" h="60" on_click="switchScene()"/></dragbox></scene>)~",
                      R"~(<scene><checkbox name="go" x="100" y="100" w="200" h="60" dataSource="switch.flag"
                            on_change="switchScene()"/></scene>)~"),
    sceneName);

} // namespace
