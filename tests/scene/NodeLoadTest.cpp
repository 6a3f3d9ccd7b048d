// Node trees read from scene files: the common attributes, the factory's
// element names, "content" files, "action" files, and malformed files.
#include "scene/ActionManager.h"
#include "scene/LoadContext.h"
#include "scene/Node.h"
#include "scene/NodeFactory.h"
#include "scene/Text.h"

#include "SceneFixture.h"
#include "support/LogCapture.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::Node;

class SizeCounting : public Node {
public:
    void onSizeChanged() override { ++sizeHooks; }
    int sizeHooks = 0;
};

// Parses the text and loads its root element into the given node, or into a fresh Node by default.
// Passing the same node again lays a second load over the first, so attributes from earlier loads
// stay unless the new text sets them.
std::shared_ptr<Node> fromText(const std::string& xml, std::shared_ptr<Node> node = std::make_shared<Node>()) {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS);
    node->load(document.RootElement());
    return node;
}

class NodeFiles : public vorn::test::SceneFixture {};

// Each pair names one property two ways, and the name later in byte order wins. "color" sorts
// after "c", giving green. "scissor" sorts after "clip", so clipping is off. In "state_stop" the
// '_' (0x5F) sorts after the 'S' (0x53) of "stateStop", so state stop is on. "scale_y" sorts after
// "scale", giving (3, 5). Loading alone leaves the node not set up.
TEST_F(NodeFiles, LaterNamesInByteOrderWin) {
    auto n = fromText(R"(<container c="FF0000" color="00FF00" clip="1" scissor="0" stateStop="0" state_stop="1"
                                      scale="3" scale_y="5" name="n" x="4" y="5" angle="30" visible="no" enabled="0"/>)");
    EXPECT_EQ(n->getColor(), vorn::Color("00FF00"));
    EXPECT_FALSE(n->isClipping());
    EXPECT_TRUE(n->isStateStop());
    EXPECT_EQ(n->getScale(), glm::vec2(3, 5));
    EXPECT_EQ(n->getName(), "n");
    EXPECT_EQ(n->getPosition(), glm::vec2(4, 5));
    EXPECT_EQ(n->getRotation(), 30.0f);
    EXPECT_FALSE(n->isVisible());
    EXPECT_FALSE(n->isEnabled());
    EXPECT_FALSE(n->isSetUp());
}

// The first load sets the size to 40 x 10. A centred anchor would give (20, 5), but anchor_x="5"
// replaces x and ends the centring, giving (5, 5). Reloading with anchor="center" and h="30"
// centres on 40 x 30, giving (20, 15).
TEST_F(NodeFiles, AnchorAndSizeAttributes) {
    auto n = fromText(R"(<container w="40" h="10"/>)");
    fromText(R"(<container anchor="center" anchor_x="5"/>)", n);
    EXPECT_EQ(n->getAnchor(), glm::vec2(5, 5));
    EXPECT_FALSE(n->isAnchorCentered());
    fromText(R"(<container anchor="center" h="30"/>)", n);
    EXPECT_EQ(n->getAnchor(), glm::vec2(20, 15));

    // The count shows that every w or h attribute calls the hook, even when the value is
    // unchanged. One call for w="40", then two more for w="40" h="3", makes 3.
    auto counted = std::make_shared<SizeCounting>();
    fromText(R"(<container w="40"/>)", counted);
    EXPECT_EQ(counted->sizeHooks, 1);
    EXPECT_TRUE(counted->isSizeSet());
    EXPECT_EQ(counted->getSize(), glm::vec2(40, 0));
    fromText(R"(<container w="40" h="3"/>)", counted);
    EXPECT_EQ(counted->sizeHooks, 3);
}

// The words map to numbers: "right" and "middle" to 2, "top" to 1, "center" to 3. The second load
// shows that a later word replaces an earlier one.
TEST_F(NodeFiles, LayoutFlagsAndAlignmentWords) {
    auto n = fromText(R"(<container fillParent="1" centerParent="yes" fitParent="0" parentAlign="right" parentVAlign="top"/>)");
    EXPECT_TRUE(n->isFillParent());
    EXPECT_TRUE(n->isCenterParent());
    EXPECT_FALSE(n->isFitParent());
    EXPECT_EQ(n->getParentAlign(), 2);
    EXPECT_EQ(n->getParentVAlign(), 1);
    fromText(R"(<container parentAlign="middle" parentVAlign="center"/>)", n);
    EXPECT_EQ(n->getParentAlign(), 2);
    EXPECT_EQ(n->getParentVAlign(), 3);
}

TEST_F(NodeFiles, TheFactoryKnowsItsNamesExactly) {
    // Element names must match exactly. <Container> and <image9x> make no child. <state> is not a
    // child node either. Only the two containers named "a" and "b" are kept, in their order.
    auto n = fromText(R"(<container><container name="a"/><Container/><image9x/><state/><container name="b"/></container>)");
    ASSERT_EQ(n->children().size(), 2u);
    EXPECT_EQ(n->children()[0]->getName(), "a");
    EXPECT_EQ(n->children()[1]->getName(), "b");
    EXPECT_EQ(typeid(*n->children()[0]), typeid(Node));
    tinyxml2::XMLDocument document;
    document.Parse("<state name='x'/>");
    // The factory makes no node for <state> when asked directly.
    EXPECT_EQ(vorn::NodeFactory::instance().create(document.RootElement()), nullptr);
    EXPECT_TRUE(vorn::NodeFactory::instance().knows("container"));
    EXPECT_FALSE(vorn::NodeFactory::instance().knows("Container"));
}

// The content file is read first and the element's own attributes and children come after it.
// x="9" replaces the part's 1, while y=2 and name="part" stay because the element doesn't set
// them. The part's child comes before the element's own child.
TEST_F(NodeFiles, ContentComesFirstAndTheElementOverrides) {
    const std::string part = file("part.xml", R"(<container x="1" y="2" name="part"><container name="inside"/></container>)");
    const std::string path = file("use.xml", R"(<container content=")" + part + R"(" x="9"><container name="own"/></container>)");
    Node node(path);
    EXPECT_EQ(node.getPosition(), glm::vec2(9, 2));
    EXPECT_EQ(node.getName(), "part");
    ASSERT_EQ(node.children().size(), 2u);
    EXPECT_EQ(node.children()[0]->getName(), "inside");
    EXPECT_EQ(node.children()[1]->getName(), "own");
}

// Counts the node itself plus all its descendants, to depth any.
std::size_t treeSize(const Node& node) {
    std::size_t n = 1;
    for (const auto& child : node.children()) n += treeSize(*child);
    return n;
}

// Files that include themselves, or each other in a ring, are read once on
// any one path; each refusal is told once however often it is met.
struct IncludeRingCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files; // name, text with $a/$b for the paths
    // The expected treeSize of the loaded a.xml, with its root counted.
    std::size_t nodes;
    std::vector<std::string> told; // names of the files refused as "includes itself"
};

class IncludeRings : public vorn::test::SceneFixture, public ::testing::WithParamInterface<IncludeRingCase> {};

TEST_P(IncludeRings, AreReadOncePerPathAndToldOnce) {
    const IncludeRingCase& c = GetParam();
    // Replaces each $a or $b with the full path of a.xml or b.xml in the test directory. The
    // search restarts from the beginning after every replacement.
    const auto expand = [this](std::string text) {
        for (const char* name : {"a", "b"}) {
            const std::string mark = std::string("$") + name;
            for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
                text.replace(at, mark.size(), dir.file(std::string(name) + ".xml"));
            }
        }
        return text;
    };
    for (const auto& [name, text] : c.files) file(name, expand(text));
    vorn::test::LogCapture log;
    Node node(dir.file("a.xml"));
    EXPECT_EQ(treeSize(node), c.nodes);
    for (const std::string& name : c.told) {
        // Each refused file is named exactly once, however many include elements point back at it.
        EXPECT_EQ(log.count("Node content includes itself, not read again: " + dir.file(name)), 1) << log.text();
    }
    // No refusal is logged beyond those named in the case: for "ItselfFourTimes" the four
    // self-includes give one message and the tree is the root plus four empty containers, 5 nodes.
    EXPECT_EQ(log.count("includes itself"), static_cast<int>(c.told.size())) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    NodeFiles, IncludeRings,
    ::testing::Values(
        IncludeRingCase{"Itself", {{"a.xml", R"(<container content="$a"><container/></container>)"}}, 2, {"a.xml"}},
        // Four times over used to mean 4^16 reads.
        IncludeRingCase{"ItselfFourTimes",
                        {{"a.xml", R"(<container><container content="$a"/><container content="$a"/>)"
                                   R"(<container content="$a"/><container content="$a"/></container>)"}},
                        5,
                        {"a.xml"}},
        IncludeRingCase{"ARingOfTwo",
                        {{"a.xml", R"(<container><container content="$b"/><container content="$b"/></container>)"},
                         {"b.xml", R"(<container><container content="$a"/><container/></container>)"}},
                        // a: two b nodes, each holding b's two children.
                        7,
                        {"a.xml"}}),
    [](const ::testing::TestParamInfo<IncludeRingCase>& param) { return std::string(param.param.label); });

// Distinct files that each include the next many times: no ring, but an
// expansion without end in practice. One load reads a bounded number of
// files, and says so once.
TEST_F(NodeFiles, AFanOfIncludesStopsAtItsShareOfFiles) {
    // Files f0 to f7 each include the next one four times, and f7 includes nothing. A full
    // expansion would need 21844 includes.
    constexpr int levels = 8;
    for (int level = 0; level < levels; ++level) {
        std::string text = "<container>";
        if (level + 1 < levels) {
            for (int i = 0; i < 4; ++i) text += R"(<container content=")" + dir.file("f" + std::to_string(level + 1) + ".xml") + R"("/>)";
        }
        file("f" + std::to_string(level) + ".xml", text + "</container>");
    }
    vorn::test::LogCapture log;
    Node node(dir.file("f0.xml"));
    // 4 + 16 + ... + 4^7 = 21844 includes, of which maxFiles - 1 are read
    // besides the outermost file.
    EXPECT_EQ(log.count("includes more than 10000 files; the rest are not read"), 1) << log.text().substr(0, 2000);
    // Each file read adds at most a few nodes, so the tree lies between the file bound and four
    // times it.
    EXPECT_LE(treeSize(node), 4u * 10000u);
    EXPECT_GE(treeSize(node), 10000u);
    // The next load has a share of its own.
    vorn::test::LogCapture again;
    // f5 expands to one root, four f6 containers and sixteen f7 containers, 21 nodes. Those reads
    // are well under the bound, which counts from zero again for this load.
    Node second(dir.file("f5.xml"));
    EXPECT_EQ(treeSize(second), 1u + 4u + 16u);
    EXPECT_EQ(again.count("not read"), 0);
}


// Four levels of ten includes of a file of 2,000 pictures read 10,000 files,
// within their bound, and made 20 million nodes (6 GB) before the program
// ran out of memory. One load makes a bounded number of nodes, says so once
// and reads nothing more. The load runs in a child process that may take
// 1000 MB more than the test process, so that without the bound it ends
// the child, and is named, instead of filling the machine.
TEST_F(NodeFiles, IncludesThatMultiplyStopAtTheNodeBound) {
    // f4 holds 2000 empty images. f0 to f3 each include the next ten times, so a full load would
    // make 20 million nodes.
    std::string pictures = "<container>";
    for (int i = 0; i < 2000; ++i) pictures += "<image/>";
    file("f4.xml", pictures + "</container>");
    for (int level = 3; level >= 0; --level) {
        std::string text = "<container>";
        for (int i = 0; i < 10; ++i)
            text += R"(<container content=")" + dir.file("f" + std::to_string(level + 1) + ".xml") + R"("/>)";
        file("f" + std::to_string(level) + ".xml", text + "</container>");
    }
    // The load runs in a child process under the given limits. It returns the log counts and the
    // tree size as text, so the parent can compare them with a single string.
    const vorn::test::ChildRun child = vorn::test::runInChild(1000, 120, [&] {
        vorn::test::LogCapture log;
        const auto scene = std::make_shared<vorn::Scene>(&run.app);
        scene->load(dir.file("f0.xml"));
        const int told = log.count("Node content: " + dir.file("f0.xml") +
                                   " makes more than 100000 nodes and actions; the rest are left out\n");
        return "told " + std::to_string(told) + " times, of " + std::to_string(log.count("the rest")) + "; " +
               std::to_string(treeSize(*scene)) + " nodes";
    });
    // A nonzero or abnormal end of the child means the node bound did not hold the load.
    ASSERT_TRUE(child.end.exitedWith(0)) << "the load, which may take 1000 MB, " << child.end.describe();
    // The scene itself and the nodes made.
    EXPECT_EQ(child.text, "told 1 times, of 1; " + std::to_string(vorn::LoadContext::maxNodes + 1) + " nodes");
}

// The game's scenes are read whole, each far within the node bound.
TEST_F(NodeFiles, TheRealScenesLoadWhole) {
    for (const char* path : {"data/scenes/map.sg.xml", "data/scenes/game.sg.xml", "data/scenes/editor.sg.xml",
                             "data/scenes/album.sg.xml", "data/scenes/gallery/gallery.xml"}) {
        SCOPED_TRACE(path);
        vorn::test::LogCapture log;
        const auto scene = std::make_shared<vorn::Scene>(&run.app);
        EXPECT_TRUE(scene->load(path));
        EXPECT_EQ(log.count("the rest are"), 0) << log.text().substr(0, 2000);
        EXPECT_GT(treeSize(*scene), 50u);
        // Each real scene stays below a tenth of maxNodes, which leaves room under the bound.
        EXPECT_LT(treeSize(*scene) * 10, static_cast<std::size_t>(vorn::LoadContext::maxNodes));
    }
}

// A bad value leaves out its attribute only: the element's other
// attributes, the elements after it and the rest of the file are read, and
// the log names the file, the line, the element, the attribute and the value.
struct BadValueCase {
    const char* label;
    std::string element;
    std::string logged;
    std::function<void(const vorn::Scene&)> check;
};

class BadValues : public vorn::test::SceneFixture, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValues, LeaveOutTheirAttributeOnly) {
    const BadValueCase& c = GetParam();
    const std::string path = file("bad.xml", "<scene>\n  <container name=\"before\" x=\"1\"/>\n  " + c.element +
                                                 "\n  <container name=\"after\" y=\"2\"/>\n</scene>");
    vorn::test::LogCapture log;
    auto scene = std::make_shared<vorn::Scene>(&run.app);
    scene->load(path);
    EXPECT_EQ(log.count(path + " line 3: " + c.logged), 1) << log.text();
    EXPECT_EQ(log.count("Can't open or parse"), 0) << log.text();
    ASSERT_TRUE(scene->findNode("before"));
    ASSERT_TRUE(scene->findNode("after"));
    // The neighbours keep their own positions, so the error stopped neither the element before it
    // nor the one after it.
    EXPECT_EQ(scene->findNode("before")->getPosition(), glm::vec2(1, 0));
    EXPECT_EQ(scene->findNode("after")->getPosition(), glm::vec2(0, 2));
    c.check(*scene);
    // The game goes on with it.
    run.app.runScene(scene);
    run.step(0.016f);
}

INSTANTIATE_TEST_SUITE_P(
    NodeFiles, BadValues,
    ::testing::Values(
        BadValueCase{"NotANumber", R"(<container name="n" x="abc" y="5"/>)",
                     R"(<container> x="abc" is not a number, ignored)",
                     [](const vorn::Scene& s) { EXPECT_EQ(s.findNode("n")->getPosition(), glm::vec2(0, 5)); }},
        BadValueCase{"ACommaIsNoDecimalPoint", R"(<container name="n" x="1,5" y="5"/>)",
                     R"(<container> x="1,5" is not a number, ignored)",
                     [](const vorn::Scene& s) { EXPECT_EQ(s.findNode("n")->getPosition(), glm::vec2(0, 5)); }},
        BadValueCase{"AUnitAfterTheNumber", R"(<container name="n" w="20px" h="10"/>)",
                     R"(<container> w="20px" is not a number, ignored)",
                     [](const vorn::Scene& s) { EXPECT_EQ(s.findNode("n")->getSize(), glm::vec2(0, 10)); }},
        BadValueCase{"TwoNumbers", R"(<container name="n" angle="30 40" scale="2"/>)",
                     R"(<container> angle="30 40" is not a number, ignored)",
                     [](const vorn::Scene& s) {
                         // angle="30 40" is rejected whole, so rotation stays 0. The single
                         // scale="2" still applies to both axes, giving (2, 2).
                         EXPECT_EQ(s.findNode("n")->getRotation(), 0.0f);
                         EXPECT_EQ(s.findNode("n")->getScale(), glm::vec2(2, 2));
                     }},
        BadValueCase{"OutOfRange", R"(<container name="n" x="1e39" y="5"/>)",
                     R"(<container> x="1e39" is out of range, ignored)",
                     [](const vorn::Scene& s) { EXPECT_EQ(s.findNode("n")->getPosition(), glm::vec2(0, 5)); }},
        BadValueCase{"BlanksAroundANumberAreFine", R"(<container name="n" x=" 7 " y="x5"/>)",
                     R"(<container> y="x5" is not a number, ignored)",
                     [](const vorn::Scene& s) { EXPECT_EQ(s.findNode("n")->getPosition(), glm::vec2(7, 0)); }},
        BadValueCase{"ASubclassAttribute", R"(<text name="n" font_size="12pt" text="kept"/>)",
                     R"(<text> font_size="12pt" is not a number, ignored)",
                     [](const vorn::Scene& s) {
                         auto* text = dynamic_cast<vorn::Text*>(s.findNode("n").get());
                         ASSERT_NE(text, nullptr);
                         EXPECT_EQ(text->getText(), "kept");
                     }},
        BadValueCase{"AStateNumber", R"(<container name="n"><state name="s" x="two" y="3"/></container>)",
                     R"(<state> x="two" is not a number, ignored)",
                     [](const vorn::Scene& s) {
                         const Node::State& state = s.findNode("n")->states().at("s");
                         // The rejected x leaves both hasPosition and hasX unset, while y still
                         // sets hasY and its value.
                         EXPECT_FALSE(state.hasPosition || state.hasX);
                         EXPECT_TRUE(state.hasY);
                         EXPECT_EQ(state.position.y, 3.0f);
                     }},
        BadValueCase{"ATransitionTime",
                     R"(<container name="n"><transition from="a" to="b" time="soon" delay="0.5"/></container>)",
                     R"(<transition> time="soon" is not a number, ignored)", [](const vorn::Scene& s) {
                         EXPECT_TRUE(s.findNode("n"));
                     }}),
    [](const ::testing::TestParamInfo<BadValueCase>& param) { return std::string(param.param.label); });

TEST_F(NodeFiles, ABadNumberInAContentFileIsLoggedUnderItsOwnName) {
    const std::string part = file("part.xml", R"(<container y="1">
<container name="kept"/><container w="wide"/></container>)");
    const std::string path = file("use.xml", R"(<container content=")" + part + R"(" x="3"><container name="own" x="oops"/></container>)");
    vorn::test::LogCapture log;
    Node node(path);
    EXPECT_EQ(log.count(part + R"( line 2: <container> w="wide" is not a number, ignored)"), 1) << log.text();
    EXPECT_EQ(log.count(path + R"( line 1: <container> x="oops" is not a number, ignored)"), 1) << log.text();
    // x=3 comes from the including element and y=1 from the part. The "oops" x is left out only
    // for the child "own".
    EXPECT_EQ(node.getPosition(), glm::vec2(3, 1));
    // Children: "kept", the container with the bad width, then "own".
    ASSERT_EQ(node.children().size(), 3u);
    EXPECT_EQ(node.children()[2]->getName(), "own");
}

// A missing file logs "File not found" once and leaves the node with no children.
TEST_F(NodeFiles, AMissingFileLeavesTheNodeEmpty) {
    vorn::test::LogCapture log;
    Node node(dir.file("missing.xml"));
    EXPECT_TRUE(node.children().empty());
    EXPECT_EQ(log.count("File not found"), 1) << log.text();
}

TEST_F(NodeFiles, AnActionFileRestartsFromTheDefaultStateAtEveryEntry) {
    const std::string action = file("slide.xml", R"(<move d="1" x="100"/>)");
    auto scene = start(R"(<scene><container name="slider" x="10" action=")" + action + R"("/></scene>)");
    auto slider = find("slider");
    // The move adds 100 over one second, so half a second takes x from 10 to 60.
    run.step(0.5f);
    EXPECT_NEAR(slider->getPosition().x, 60.0f, 1e-3);
    // Leaving the stage removes the node's actions. Entering again puts back the default x of 10
    // and starts the action over, so one second later x is 110.
    scene->exitStage();
    EXPECT_FALSE(vorn::ActionManager::instance()->hasActions(slider.get()));
    scene->enterStage();
    EXPECT_EQ(slider->getPosition().x, 10.0f);
    run.step(1.0f);
    EXPECT_NEAR(slider->getPosition().x, 110.0f, 1e-3);
}

TEST_F(NodeFiles, ActionFilesThatCannotBeReadRunNothing) {
    // The three files fail in different ways: bad.xml is cut short and does not parse, <Move> is
    // no known action name, and none.xml does not exist.
    const std::string malformed = file("bad.xml", R"(<sequence><move d="1" x="5"/><move d="1")");
    const std::string unknown = file("odd.xml", R"(<Move d="1" x="5"/>)");
    vorn::test::LogCapture log;
    start(R"(<scene>
  <container name="a" action=")" + malformed + R"("/>
  <container name="b" action=")" + unknown + R"("/>
  <container name="c" action=")" + dir.file("none.xml") + R"("/>
</scene>)");
    // Each failure is logged once. The unknown name reaches runAction as a null action, and no
    // action is left registered.
    EXPECT_EQ(log.count("Can't open or parse: " + malformed + " ["), 1) << log.text();
    EXPECT_EQ(log.count("ERROR: null action requested in runAction"), 1);
    EXPECT_EQ(log.count("File not found"), 1);
    EXPECT_EQ(vorn::ActionManager::instance()->size(), 0u);
    // A frame with the three failed actions must still run.
    run.step(1.0f);
}

} // namespace
