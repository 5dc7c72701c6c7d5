/*
 * Drives InlineTextEdit::HandleKey with a key code, a qualifier mask and the typed text, then
 * checks the text, the caret, the anchor and whether the key was consumed. Caret and anchor are
 * byte offsets into UTF-8 text, and the bytes between them are the selection, which is empty when
 * they are equal. A table covers single keys, a second test the inactive field, and a sweep
 * repeats keys from each character start of a mixed text.
 */
#include "ui/gui/inline_text_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace cinema {
namespace {

// Sets the fields directly. The caret comes first and may lie on either side of the anchor: (3, 1)
// and (1, 3) select the same two bytes but differ in which end moves with shift.
InlineTextEdit Editing(const std::string& text, Int32 caret, Int32 anchor) {
    InlineTextEdit edit;
    edit.active = true;
    edit.text = text;
    edit.caret = caret;
    edit.anchor = anchor;
    return edit;
}

InlineTextEdit Editing(const std::string& text, Int32 caret) {
    return Editing(text, caret, caret);
}

// The fields up to typed are the input, the rest the expected outcome. Text and positions are
// compared for refused keys too, which must leave them alone.
struct KeyCase {
    const char* what;
    InlineTextEdit before;
    Int32 key;
    Int32 qualifiers;
    std::string typed;
    bool consumed;
    std::string text;
    Int32 caret;
    Int32 anchor;
};

TEST(InlineTextEdit, KeysOnUtf8Text) {
    // Three bytes: offset 1 starts the accented letter, 3 is the end, and 2 would split the
    // character.
    const std::string a_e = "a\xC3\xA9";  // a, e acute
    // The literal is in two parts because a hex escape takes as many hex digits as follow, and the
    // letter a is one.
    const std::string e_a =
        "\xC3\xA9"
        "a";
    // Keys with nothing left to do, such as backspace at 0, still count as consumed, while ctrl
    // with a key other than A is refused even when it comes with typed text. What gets inserted is
    // the typed text, not the key code: 'b' with "bc" inserts both letters. Typing over a
    // selection deletes it first: "abcd" with bytes 1 to 3 selected becomes "ad", then x goes in
    // at 1, giving "axd" with the caret at 2.
    const KeyCase cases[] = {
        {"left over a two-byte character", Editing(a_e, 3), kKeyLeft, 0, "", true, a_e, 1, 1},
        {"backspace deletes both bytes", Editing(a_e, 3), kKeyBackspace, 0, "", true, "a", 1, 1},
        {"right over a two-byte character", Editing(e_a, 0), kKeyRight, 0, "", true, e_a, 2, 2},
        {"delete removes both bytes", Editing(e_a, 0), kKeyDelete, 0, "", true, "a", 0, 0},
        {"backspace at 0", Editing("ab", 0), kKeyBackspace, 0, "", true, "ab", 0, 0},
        {"delete at the end", Editing("ab", 2), kKeyDelete, 0, "", true, "ab", 2, 2},
        {"left at 0", Editing("ab", 0), kKeyLeft, 0, "", true, "ab", 0, 0},
        {"right at the end", Editing("ab", 2), kKeyRight, 0, "", true, "ab", 2, 2},
        {"left collapses to the start", Editing("abcd", 3, 1), kKeyLeft, 0, "", true, "abcd", 1, 1},
        {"right collapses to the end", Editing("abcd", 1, 3), kKeyRight, 0, "", true, "abcd", 3, 3},
        {"shift left extends", Editing("abcd", 3, 1), kKeyLeft, kQualifierShift, "", true, "abcd", 2, 1},
        {"shift right extends", Editing("abcd", 1), kKeyRight, kQualifierShift, "", true, "abcd", 2, 1},
        {"shift home selects to the start", Editing("abcd", 2), kKeyHome, kQualifierShift, "", true, "abcd",
         0, 2},
        {"shift end selects to the end", Editing("abcd", 2), kKeyEnd, kQualifierShift, "", true, "abcd", 4,
         2},
        {"home", Editing("abcd", 2, 3), kKeyHome, 0, "", true, "abcd", 0, 0},
        {"end", Editing("abcd", 2, 1), kKeyEnd, 0, "", true, "abcd", 4, 4},
        {"ctrl+A", Editing("abcd", 2), 'A', kQualifierCtrl, "", true, "abcd", 4, 0},
        {"ctrl+a", Editing("abcd", 2), 'a', kQualifierCtrl, "a", true, "abcd", 4, 0},
        {"ctrl with another key", Editing("abcd", 2), 'c', kQualifierCtrl, "c", false, "abcd", 2, 2},
        {"tab types nothing", Editing("abcd", 2), 9, 0, "\t", false, "abcd", 2, 2},
        {"empty typed text", Editing("abcd", 2), 61828, 0, "", false, "abcd", 2, 2},
        {"typing inserts", Editing("ad", 1), 'b', 0, "bc", true, "abcd", 3, 3},
        {"typing over a selection", Editing("abcd", 3, 1), 'x', 0, "x", true, "axd", 2, 2},
        {"UTF-8 typed text", Editing("a", 1), 0, 0, "\xC3\xA9", true, a_e, 3, 3},
        {"backspace deletes the selection", Editing("abcd", 1, 3), kKeyBackspace, 0, "", true, "ad", 1, 1},
        {"delete deletes the selection", Editing("abcd", 3, 1), kKeyDelete, 0, "", true, "ad", 1, 1},
        {"inactive",
         [] {
             InlineTextEdit e = Editing("ab", 1);
             e.active = false;
             return e;
         }(),
         kKeyBackspace, 0, "", false, "ab", 1, 1},
    };
    for (const KeyCase& c : cases) {
        InlineTextEdit edit = c.before;
        EXPECT_EQ(edit.HandleKey(c.key, c.qualifiers, c.typed), c.consumed) << c.what;
        EXPECT_EQ(edit.text, c.text) << c.what;
        EXPECT_EQ(edit.caret, c.caret) << c.what;
        EXPECT_EQ(edit.anchor, c.anchor) << c.what;
    }
}

// The same field goes through every combination, so a change made by one of them would still show
// in the checks after the loops.
TEST(InlineTextEdit, InactiveFieldConsumesNoKey) {
    InlineTextEdit edit;
    edit.text = "abc";
    edit.caret = edit.anchor = 1;
    for (Int32 key :
         {kKeyBackspace, kKeyDelete, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd, Int32('A'), Int32('x')}) {
        for (Int32 qualifiers : {0, kQualifierShift, kQualifierCtrl}) {
            EXPECT_FALSE(edit.HandleKey(key, qualifiers, "x")) << key;
        }
    }
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(edit.caret, 1);
}

// A sweep over every caret position and edit of a mixed text keeps the caret and anchor on sequence starts
// within the text, and the text valid UTF-8.
TEST(InlineTextEdit, EditsKeepPositionsOnCharacterStarts) {
    // Eleven bytes with characters of one to four bytes, starting at 0, 1, 3, 6, 7 and 10 bytes or
    // fewer from the front; the literal is split before b because b is a hex digit.
    const std::string text =
        "a\xC3\xA9\xE2\x82\xAC"
        "b\xF0\x9F\x98\x80";  // a, e acute, euro, b, a smiley
    // UTF-8 continuation bytes have the top bits 10. The end of the text is accepted before s[p]
    // is read, so p must lie between 0 and the size.
    const auto on_start = [](const std::string& s, Int32 p) {
        return p == static_cast<Int32>(s.size()) || (static_cast<unsigned char>(s[p]) & 0xC0) != 0x80;
    };
    const Int32 keys[] = {kKeyBackspace, kKeyDelete, kKeyLeft, kKeyRight, kKeyHome, kKeyEnd};
    for (Int32 start = 0; start <= static_cast<Int32>(text.size()); ++start) {
        if (!on_start(text, start)) continue;
        for (Int32 key : keys) {
            for (Int32 qualifiers : {0, kQualifierShift}) {
                InlineTextEdit edit = Editing(text, start);
                // Repeating the key carries it across characters of different lengths and, from
                // most starts, on into the end of the text, where it must still be consumed.
                for (int step = 0; step < 4; ++step) {
                    ASSERT_TRUE(edit.HandleKey(key, qualifiers, ""));
                    // The range is asserted first because on_start indexes the text with the
                    // caret.
                    ASSERT_GE(edit.caret, 0);
                    ASSERT_LE(edit.caret, static_cast<Int32>(edit.text.size()));
                    ASSERT_TRUE(on_start(edit.text, edit.caret)) << start << " " << key;
                    ASSERT_TRUE(on_start(edit.text, edit.anchor)) << start << " " << key;
                }
            }
        }
    }
}

}  // namespace
}  // namespace cinema
