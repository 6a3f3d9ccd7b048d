// SDL input events, as the layer reduces them, through the message
// translation and the run loop's key table: what a keyboard or mouse action
// becomes for the engine.
#include "app/MainLoop.h"

#include "platform/sdl_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Any non-null value serves here: the tests only check that it comes back as the hwnd of
// window-bound messages, and that Quit carries none.
HWND const anyWindow = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x4000));

// The key is what the layout produces and the scancode is where the key sits. Each is looked up by
// name separately, so a test can put one layout's key at another layout's position.
VornInputEvent key(VornInputEvent::Kind kind, const char* keyName, const char* position) {
    VornInputEvent e;
    e.kind = kind;
    e.key = vornKeyFromName(keyName);
    e.scancode = vornScancodeFromName(position);
    return e;
}

// With no position given, the key's own name is used, which is the US layout. press("A") is A at
// A, while the French cases pass the position apart.
VornInputEvent press(const char* keyName, const char* position = nullptr) {
    return key(VornInputEvent::KeyDown, keyName, position ? position : keyName);
}

VornInputEvent text(const std::string& utf8) {
    VornInputEvent e;
    e.kind = VornInputEvent::Text;
    e.text = utf8;
    return e;
}

// Each key goes through the translation and then through MainLoop::engineKey on the message's
// wParam, so a case checks both steps together.
TEST(InputTranslation, KeysBecomeEngineCodes) {
    struct Case {
        const char* key;      // what the layout puts on the key
        const char* position; // where the key is (the US name of its place)
        int code;
    };
    const Case cases[] = {
        {"F5", "F5", 7},
        {"A", "A", 30},
        {"Q", "Q", 39},
        {"Z", "Z", 49},
        {"1", "1", 57},
        {"0", "0", 56},
        {"PageUp", "PageUp", 0},
        {"Escape", "Escape", 2},
        {"Backspace", "Backspace", 18},
        {"Return", "Return", 16},
        {"Keypad Enter", "Keypad Enter", 16},
        {"Space", "Space", 17},
        {"Up", "Up", 21},
        {"F12", "F12", 14},
        // A French keyboard: letters follow the layout...
        {"Q", "A", 39},
        {"A", "Q", 30},
        {"W", "Z", 40},
        // ...top-row digits follow the position.
        {"&", "1", 57},
        {"\xC3\xA0", "0", 56},
        // Keypad digits are not the top-row digits.
        {"Keypad 1", "Keypad 1", 0},
    };
    // Every case must give exactly one WM_KEYDOWN, even where the expected code is 0. A 0
    // therefore comes from the key table, not from a dropped event.
    for (const Case& c : cases) {
        const std::vector<MSG> down = vornTranslateEvent(press(c.key, c.position), anyWindow);
        ASSERT_EQ(down.size(), 1u) << c.key;
        EXPECT_EQ(down[0].message, static_cast<UINT>(WM_KEYDOWN)) << c.key;
        EXPECT_EQ(down[0].hwnd, anyWindow);
        EXPECT_EQ(vorn::MainLoop::engineKey(static_cast<unsigned>(down[0].wParam)), c.code) << c.key;
    }
}

// The key is not a Latin letter, so wParam follows the position instead: the physical A key still
// gives 'A'.
TEST(InputTranslation, LettersOfANonLatinLayoutKeepTheirPosition) {
    VornInputEvent e = press("A");
    e.key = 0x0444; // Cyrillic ef, on the key of A
    const std::vector<MSG> m = vornTranslateEvent(e, anyWindow);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('A'));
}

// An event left at its defaults names no key. It yields no message at all, not one with wParam 0.
TEST(InputTranslation, KeysWithoutVirtualKeyAreDropped) {
    VornInputEvent e;
    e.kind = VornInputEvent::KeyDown;
    EXPECT_TRUE(vornTranslateEvent(e, anyWindow).empty());
}

// Alt alone makes system keys, and F10 is one even without Alt. Alt together with Ctrl, as AltGr
// reports itself, stays an ordinary WM_KEYDOWN.
TEST(InputTranslation, AltMakesSystemKeysButAltGrDoesNot) {
    VornInputEvent enter = press("Return");
    enter.alt = true;
    VornInputEvent enterUp = enter;
    enterUp.kind = VornInputEvent::KeyUp;
    VornInputEvent f10 = press("F10");
    VornInputEvent altGr = press("Q");
    altGr.alt = altGr.ctrl = true;
    VornInputEvent repeat = press("A");
    repeat.repeat = true;

    // at(0) throws on an empty result, so a missing message fails the test instead of reading past
    // the vector.
    const MSG down = vornTranslateEvent(enter, anyWindow).at(0);
    const MSG up = vornTranslateEvent(enterUp, anyWindow).at(0);
    EXPECT_EQ(down.message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(up.message, static_cast<UINT>(WM_SYSKEYUP));
    EXPECT_EQ(up.wParam, static_cast<WPARAM>(VK_RETURN));
    EXPECT_TRUE(static_cast<DWORD>(down.lParam) & (1u << 29)); // Alt held
    EXPECT_TRUE(static_cast<DWORD>(up.lParam) & (1u << 31));   // released
    EXPECT_EQ(vornTranslateEvent(f10, anyWindow).at(0).message, static_cast<UINT>(WM_SYSKEYDOWN));
    EXPECT_EQ(vornTranslateEvent(altGr, anyWindow).at(0).message, static_cast<UINT>(WM_KEYDOWN));
    const MSG repeated = vornTranslateEvent(repeat, anyWindow).at(0);
    EXPECT_EQ(repeated.message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_TRUE(static_cast<DWORD>(repeated.lParam) & (1u << 30)); // was already down
}

// Code points past U+FFFF split into a surrogate pair of WM_CHAR messages. For example, U+1F600
// minus 0x10000 is 0xF600; 0xD800 plus (0xF600 >> 10 = 0x3D) gives 0xD83D, and 0xDC00 plus (0xF600
// & 0x3FF = 0x200) gives 0xDE00.
TEST(InputTranslation, TextBecomesUtf16Characters) {
    std::vector<WPARAM> units;
    for (const MSG& m : vornTranslateEvent(text("a\xC3\xA9\xF0\x9F\x98\x80"), anyWindow)) {
        EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
        units.push_back(m.wParam);
    }
    EXPECT_EQ(units, (std::vector<WPARAM>{'a', 0xE9, 0xD83D, 0xDE00}));
}

TEST(InputTranslation, MalformedTextIsSkipped) {
    // Each string is malformed UTF-8: a byte that starts no sequence, sequences cut short, an
    // overlong form, an encoded surrogate, and a value past U+10FFFF.
    const std::string bad[] = {"\xFF", "\xC3", "\xE2\x82", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const std::string& b : bad) EXPECT_TRUE(vornTranslateEvent(text(b), anyWindow).empty()) << b.size();
    // Only the bad byte is dropped, not the whole text: "x", bad byte, "y" gives two messages, the
    // second being 'y'.
    const std::vector<MSG> mixed = vornTranslateEvent(text("x\xFFy"), anyWindow);
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1].wParam, static_cast<WPARAM>('y'));
}

TEST(InputTranslation, TextWithAltIsASystemCharacter) {
    VornInputEvent e = text("x");
    e.alt = true;
    EXPECT_EQ(vornTranslateEvent(e, anyWindow).at(0).message, static_cast<UINT>(WM_SYSCHAR));
}

// lParam packs x in its low word and y in its high word. Read back as SHORT, a position left of
// the client area, -3, keeps its sign.
TEST(InputTranslation, PointerEventsCarrySignedClientPositions) {
    VornInputEvent up;
    up.kind = VornInputEvent::ButtonUp;
    up.button = 1;
    up.x = -3;
    up.y = 5;
    const MSG m = vornTranslateEvent(up, anyWindow).at(0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(static_cast<SHORT>(LOWORD(m.lParam)), -3);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(m.lParam)), 5);

    VornInputEvent right;
    right.kind = VornInputEvent::ButtonDown;
    // Button 1 is the left button and 3 the right, as the expected messages show. The held buttons
    // are carried in wParam, and button 0 produces nothing.
    right.button = 3;
    right.held = MK_RBUTTON;
    const MSG r = vornTranslateEvent(right, anyWindow).at(0);
    EXPECT_EQ(r.message, static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(r.wParam, static_cast<WPARAM>(MK_RBUTTON));

    VornInputEvent move;
    move.kind = VornInputEvent::MouseMove;
    move.x = 1279;
    move.y = 1023;
    const MSG mv = vornTranslateEvent(move, anyWindow).at(0);
    EXPECT_EQ(mv.message, static_cast<UINT>(WM_MOUSEMOVE));
    // Values up to 1279 and 1023 fit in the 16-bit words, read here unsigned.
    EXPECT_EQ(LOWORD(mv.lParam), 1279);
    EXPECT_EQ(HIWORD(mv.lParam), 1023);

    VornInputEvent other;
    other.kind = VornInputEvent::ButtonDown;
    other.button = 0;
    EXPECT_TRUE(vornTranslateEvent(other, anyWindow).empty());
}

// Window events go to the window, except Quit, which carries a null hwnd.
TEST(InputTranslation, WindowEventsBecomeWindowMessages) {
    struct Case {
        VornInputEvent::Kind kind;
        UINT message;
        WPARAM wParam;
        bool toWindow;
    };
    const Case cases[] = {
        {VornInputEvent::Close, WM_CLOSE, 0, true},
        {VornInputEvent::FocusGained, WM_ACTIVATEAPP, TRUE, true},
        {VornInputEvent::FocusLost, WM_ACTIVATEAPP, FALSE, true},
        {VornInputEvent::Exposed, WM_PAINT, 0, true},
        {VornInputEvent::Quit, WM_QUIT, 0, false},
    };
    for (const Case& c : cases) {
        VornInputEvent e;
        e.kind = c.kind;
        const MSG m = vornTranslateEvent(e, anyWindow).at(0);
        EXPECT_EQ(m.message, c.message);
        EXPECT_EQ(m.wParam, c.wParam);
        EXPECT_EQ(m.hwnd, c.toWindow ? anyWindow : nullptr);
    }
}

} // namespace
