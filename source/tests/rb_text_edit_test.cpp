// Typing on the report editor's page: keys and their effect on the edited text, the caret and the
// selection; the filter and the length bound of typed and pasted texts; the caret under the pointer; and a
// report edited through every operation and field that comes back equal from its scene file.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/clipboard.h"
#include "host/document.h"
#include "report_editor_fixture.h"
#include "scratch_folder.h"
#include "ui/gui/inline_text_edit.h"

namespace cinema {
namespace {

using testing::ControlKey;

// One key press with the three arguments OnKey takes. The defaults let the table write a key
// without qualifier or text as its code alone.
struct Key {
    Int32 code;
    Int32 qualifiers = 0;
    std::string text = {};
};

// The cast keeps the code from going negative where char is signed. The text is a single byte, so
// this serves ASCII only; longer characters need their whole sequence in the text.
Key Char(char c) {
    return {static_cast<unsigned char>(c), 0, std::string(1, c)};
}
// A shortcut carries no text, so OnKey has to recognise it by code and qualifier. The table uses
// both lower and upper case letters.
Key Ctrl(char c) {
    return {static_cast<unsigned char>(c), kQualifierCtrl, {}};
}
constexpr Int32 kShift = kQualifierShift;
constexpr Int32 kKeyPageUp = 61828;  // a key without text

// Names a field as the editor does, by kind and ids. An id the kind does not need is 0: a section
// title has no block, and the report's title has neither.
struct FieldCase {
    Int32 kind;
    Int32 section_id;
    Int32 block_id;
};
constexpr FieldCase kSectionTitle{kRbFieldSectionTitle, 2, 0};  // single-line, "Views"
constexpr FieldCase kBlockText{kRbFieldBlockText, 1, 11};       // text area, "Hello there"
constexpr FieldCase kTitle{kRbFieldTitle, 0, 0};                // text area, "Hall"
constexpr FieldCase kCaption{kRbFieldBlockCaption, 1, 12};      // single-line, "Stage view"

// A field's state before and after some keys. Positions count bytes, not characters: "caf" with an
// e acute is 5 bytes long, and Backspace at 5 leaves the caret at 3. The caret is the end that
// moves and the anchor the end that stays; when they are equal, nothing is selected.
struct KeyCase {
    const char* name;
    FieldCase field;
    std::string text;  // the field's text before the keys
    std::size_t caret, anchor;
    std::string clipboard;  // empty: the clipboard holds no string
    std::vector<Key> keys;
    // What OnKey returned, one entry per key. A key that changes nothing may still be handled, as
    // Backspace at 0 is.
    std::vector<bool> handled;
    std::string want;
    // Both are 0 once an edit has ended, wherever the caret stood before.
    std::size_t want_caret, want_anchor;
    bool editing;  // the edit still runs after the keys
    // Counts changes, not keys. In "a CR LF b" four keys give three reports, because the LF after
    // a CR adds nothing. Two typed characters and an Escape also give three, as restoring the old
    // text is a change too.
    int reports;   // ReportChanged(-1) calls
    // Empty means that the clipboard is not looked at after the keys.
    std::string want_clipboard = {};
};

// clang-format off
const KeyCase kKeyCases[] = {
    {"Backspace at 0", kSectionTitle, "Views", 0, 0, "", {{kKeyBackspace}}, {true}, "Views", 0, 0, true, 0},
    {"Backspace after an e acute removes both bytes", kSectionTitle, "caf\xC3\xA9", 5, 5, "", {{kKeyBackspace}}, {true}, "caf", 3, 3, true, 1},
    {"Left over an e acute moves two bytes", kSectionTitle, "caf\xC3\xA9", 5, 5, "", {{kKeyLeft}, {kKeyLeft}}, {true, true}, "caf\xC3\xA9", 2, 2, true, 0},
    {"Right at the end stays", kSectionTitle, "ab", 2, 2, "", {{kKeyRight}}, {true}, "ab", 2, 2, true, 0},
    {"Delete removes the character at the caret", kSectionTitle, "a\xE2\x82\xAC" "b", 1, 1, "", {{kKeyDelete}}, {true}, "ab", 1, 1, true, 1},
    {"Delete at the end", kSectionTitle, "ab", 2, 2, "", {{kKeyDelete}}, {true}, "ab", 2, 2, true, 0},
    {"a CR LF b in a section title", kSectionTitle, "", 0, 0, "", {Char('a'), Char('\r'), Char('\n'), Char('b')}, {true, true, true, true}, "a b", 3, 3, true, 3},
    {"a CR LF b in a text area", kBlockText, "", 0, 0, "", {Char('a'), Char('\r'), Char('\n'), Char('b')}, {true, true, true, true}, "a\nb", 3, 3, true, 3},
    {"a pasted tab is dropped", kSectionTitle, "", 0, 0, "x\ty", {Ctrl('v')}, {true}, "xy", 2, 2, true, 1},
    {"paste without a string on the clipboard", kSectionTitle, "ab", 1, 1, "", {Ctrl('V')}, {true}, "ab", 1, 1, true, 0},
    {"Escape after typing restores and reports once", kSectionTitle, "Views", 5, 5, "", {Char('!'), Char('?'), {kKeyEscape}}, {true, true, true}, "Views", 0, 0, false, 3},
    {"Escape without a change reports nothing", kSectionTitle, "Views", 5, 5, "", {{kKeyEscape}}, {true}, "Views", 0, 0, false, 0},
    {"Ctrl+A then typing replaces", kBlockText, "Hello there", 3, 3, "", {Ctrl('a'), Char('Z')}, {true, true}, "Z", 1, 1, true, 1},
    {"Enter in the title breaks the line", kTitle, "Hall", 2, 2, "", {{kKeyEnter}}, {true}, "Ha\nll", 3, 3, true, 1},
    {"Ctrl+Enter ends the edit", kTitle, "Hall", 2, 2, "", {{kKeyEnter, kQualifierCtrl}}, {true}, "Hall", 0, 0, false, 0},
    {"Enter in a caption ends the edit", kCaption, "Stage view", 2, 2, "", {{kKeyEnter}}, {true}, "Stage view", 0, 0, false, 0},
    {"Tab ends the edit", kBlockText, "Hello there", 2, 2, "", {Char('x'), {kKeyTab}}, {true, true}, "Hexllo there", 0, 0, false, 1},
    {"Up on the first line goes to 0", kBlockText, "abcdef\nabcdef", 3, 3, "", {{kKeyUp}}, {true}, "abcdef\nabcdef", 0, 0, true, 0},
    {"Down on the last line goes to the end", kBlockText, "abcdef\nabcdef", 9, 9, "", {{kKeyDown}}, {true}, "abcdef\nabcdef", 13, 13, true, 0},
    {"Up keeps the column", kBlockText, "abcdef\nabcdef", 10, 10, "", {{kKeyUp}}, {true}, "abcdef\nabcdef", 3, 3, true, 0},
    {"Shift+Down selects to the next line", kBlockText, "abcdef\nabcdef", 2, 2, "", {{kKeyDown, kShift}}, {true}, "abcdef\nabcdef", 9, 2, true, 0},
    {"Up and Down in a single-line field", kSectionTitle, "Views", 2, 2, "", {{kKeyDown}, {kKeyUp, kShift}}, {true, true}, "Views", 0, 5, true, 0},
    {"Home and End of the caret's line", kBlockText, "one\ntwo", 5, 5, "", {{kKeyHome}, {kKeyEnd, kShift}}, {true, true}, "one\ntwo", 7, 4, true, 0},
    {"Left without Shift goes to the selection's start", kSectionTitle, "Views", 4, 1, "", {{kKeyLeft}}, {true}, "Views", 1, 1, true, 0},
    {"Right without Shift goes to the selection's end", kSectionTitle, "Views", 1, 4, "", {{kKeyRight}}, {true}, "Views", 4, 4, true, 0},
    {"Shift+Left keeps the anchor", kSectionTitle, "Views", 4, 1, "", {{kKeyLeft, kShift}}, {true}, "Views", 3, 1, true, 0},
    {"Backspace removes the selection", kSectionTitle, "Views", 4, 1, "", {{kKeyBackspace}}, {true}, "Vs", 1, 1, true, 1},
    {"typing replaces the selection", kSectionTitle, "Views", 1, 4, "", {Char('o')}, {true}, "Vos", 2, 2, true, 1},
    {"Ctrl+C copies the selection", kSectionTitle, "Views", 1, 3, "", {Ctrl('c')}, {true}, "Views", 1, 3, true, 0, "ie"},
    {"Ctrl+X cuts it", kSectionTitle, "Views", 3, 1, "", {Ctrl('X')}, {true}, "Vws", 1, 1, true, 1, "ie"},
    {"Ctrl+C without a selection leaves the clipboard", kSectionTitle, "Views", 2, 2, "kept", {Ctrl('C')}, {true}, "Views", 2, 2, true, 0, "kept"},
    {"Ctrl+Q and Page Up are not handled", kSectionTitle, "Views", 2, 2, "", {Ctrl('q'), {kKeyPageUp}}, {false, false}, "Views", 2, 2, true, 0},
    {"a key with text but Ctrl is not typed", kSectionTitle, "Views", 2, 2, "", {{'z', kQualifierCtrl, "z"}}, {false}, "Views", 2, 2, true, 0},
};
// clang-format on

class RbTextEdit : public testing::EditorInputTest {
protected:
    // The fixture is set up first, because the flag changed here belongs to it. The clipboard
    // outlives a test, so it is emptied here and again in TearDown; otherwise a case that expects
    // no string on it would depend on what ran before.
    void SetUp() override {
        testing::EditorInputTest::SetUp();
        relayout_ = false;  // the texts typed here leave the laid-out blocks as they are
        ClearClipboard();
    }
    void TearDown() override {
        ClearClipboard();
        testing::EditorInputTest::TearDown();
    }
    // The pointer leads into report_ and is looked up again at each use. One kept across Start
    // would point into the report that Start has replaced.
    std::string* Text(const FieldCase& f) { return editor_.FieldText({f.kind, f.section_id, f.block_id}); }
    // Begins an edit of the field holding `text`, painted once more so that its geometry is exact.
    void Start(const FieldCase& f, const std::string& text) {
        // A fresh report for each edit, so that no case sees the text of the one before. The text
        // is put in before the edit begins, because Escape restores what the field held at that
        // moment.
        report_ = testing::EditorReport();
        *Text(f) = text;
        Edit(f.kind, f.section_id, f.block_id);
        Paint();
        // Drops whatever the host was told while the edit began, so that the tests can compare the
        // log exactly. The host's focus count is kept apart and goes on counting.
        host_.log.clear();
    }
    std::string Clipboard() {
        String s;
        // "(none)" tells a clipboard without a string from one that holds an empty string.
        return GetStringFromClipboard(s) ? s.GetUtf8() : std::string("(none)");
    }
};

TEST_F(RbTextEdit, KeysOnTheEditedText) {
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.name);
        // Ends the edit of the case before, which most cases leave running, while its report is
        // still in place.
        editor_.EndEdit();
        ClearClipboard();
        // An empty entry leaves the clipboard cleared instead of putting an empty string on it.
        if (!c.clipboard.empty()) CopyStringToClipboard(String(c.clipboard));
        Start(c.field, c.text);
        // Set after Start, because beginning an edit places the caret and the anchor itself.
        editor_.caret = c.caret;
        editor_.anchor = c.anchor;
        std::vector<bool> handled;
        for (const Key& key : c.keys) handled.push_back(editor_.OnKey(key.code, key.qualifiers, key.text));
        EXPECT_EQ(handled, c.handled);
        EXPECT_EQ(*Text(c.field), c.want);
        EXPECT_EQ(editor_.caret, c.want_caret);
        EXPECT_EQ(editor_.anchor, c.want_anchor);
        EXPECT_EQ(editor_.edit_field.kind != kRbFieldNone, c.editing);
        // The log must hold exactly this many change reports and nothing else, so an unexpected
        // message to the user fails the case too.
        EXPECT_EQ(host_.log, std::vector<std::string>(static_cast<std::size_t>(c.reports), "changed -1"));
        if (!c.want_clipboard.empty()) {
            EXPECT_EQ(Clipboard(), c.want_clipboard);
        }
    }
}

TEST_F(RbTextEdit, AKeyAfterTheEditedSectionWasRemovedEndsTheEdit) {
    // The report can change under a running edit. The next key then finds no field to change, and
    // it must end the edit instead of writing into a string that is gone.
    Start(kSectionTitle, "Views");
    // The section with id 2, whose title is being edited, is the second in the list.
    report_.sections.erase(report_.sections.begin() + 1);
    // This first key is the one that notices the loss: it is not handled, and the edit is over
    // afterwards.
    EXPECT_FALSE(editor_.OnKey('a', 0, "a"));
    EXPECT_EQ(editor_.edit_field.kind, kRbFieldNone);
    EXPECT_FALSE(editor_.OnKey('a', 0, "a")) << "no edit: keys do not reach the field";
    EXPECT_TRUE(host_.log.empty());
    // Without an edit there is no caret to redraw.
    EXPECT_FALSE(editor_.BlinkCaret());
}

TEST_F(RbTextEdit, ThePressPlacesTheCaretAndADoubleClickSelectsTheWord) {
    // The first line is 17 bytes long and its line break is byte 17, so the second line starts at
    // 18 and the text ends at 27. The positions expected below count from there.
    Start(kBlockText, "Hello, big world.\nNext line");
    const RbHitArea* area = Find({kRbHitTextField, 0, 1, 11, 0, 0, kRbFieldBlockText});
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->multi_line);
    // Kept for the text area only. The single-line field further down has a place of its own and
    // reads it from the editor again.
    const double x0 = editor_.edit_x;
    const double line = editor_.edit_line_height;
    // Measures with the style of the field being edited at the time of the call, so it also fits
    // the second field. Pointer positions are built from text widths, which keeps the test
    // independent of the font.
    auto width = [&](const std::string& s) {
        return canvas_.TextWidth(s, editor_.edit_text_style, editor_.edit_text_size);
    };
    // Just right of "Hello, b" on the first line, and of "Ne" on the second.
    EXPECT_EQ(editor_.CaretFromPoint(x0 + width("Hello, b") + 0.4, editor_.edit_y + line / 2), 8u);
    // "Ne" on the second line is 18 + 2 = 20. The pointer is 0.4 left of that boundary here and
    // 0.4 right of it above, and both go to the nearest boundary. One and a half line heights is
    // the middle of the second line.
    EXPECT_EQ(editor_.CaretFromPoint(x0 + width("Ne") - 0.4, editor_.edit_y + line * 1.5), 20u);
    // Points outside the text are brought to its nearest end and not refused.
    EXPECT_EQ(editor_.CaretFromPoint(x0 - 50, editor_.edit_y - 50), 0u) << "above the first line, left of it";
    EXPECT_EQ(editor_.CaretFromPoint(x0 + 5000, editor_.edit_y + line * 9), 27u) << "past the last line";

    const double y = editor_.edit_y + line / 2;
    // The last argument marks a double click. A word runs from space to space, so "world." is
    // selected from 11 to 17 with its full stop.
    EXPECT_TRUE(editor_.OnMouse(x0 + width("Hello, big wo"), y, true));
    EXPECT_EQ(editor_.anchor, 11u);
    EXPECT_EQ(editor_.caret, 17u) << "the word keeps its full stop";
    // Each press starts a drag, which is ended before the next press as releasing the button
    // would.
    editor_.EndDrag();
    EXPECT_TRUE(editor_.OnMouse(x0 + width("He"), y, true));
    EXPECT_EQ(editor_.anchor, 0u);
    EXPECT_EQ(editor_.caret, 6u) << "\"Hello,\"";

    // A drag moves the caret and keeps the anchor.
    EXPECT_TRUE(editor_.OnMouse(x0 + width("Hello"), y, false));
    // The press put both ends at 5, after "Hello". The drag takes the caret to 10, after "big".
    EXPECT_TRUE(editor_.OnDrag(x0 + width("Hello, big"), y));
    EXPECT_EQ(editor_.anchor, 5u);
    EXPECT_EQ(editor_.caret, 10u);
    // The same point again moves nothing, and the return value says so.
    EXPECT_FALSE(editor_.OnDrag(x0 + width("Hello, big"), y));
    editor_.EndDrag();

    // A single-line field scrolled to the right.
    Start(kSectionTitle, "Views");
    // Scrolling by 10 draws the text 10 further left, so the end of "Vi" is found 10 left of its
    // unscrolled place.
    editor_.edit_scroll_x = 10;
    EXPECT_EQ(editor_.CaretFromPoint(editor_.edit_x + width("Vi") - 10, editor_.edit_y + 5), 2u);
    // Start was called twice. The presses and drags inside a running edit did not take the focus
    // again.
    EXPECT_EQ(host_.focus_count, 2) << "each edit that began took the focus once";
}

TEST_F(RbTextEdit, BlinkingTheCaret) {
    Start(kSectionTitle, "Views");
    ASSERT_TRUE(editor_.caret_on);
    // Returns true while an edit runs, each call turning the caret over.
    EXPECT_TRUE(editor_.BlinkCaret());
    EXPECT_FALSE(editor_.caret_on);
    // Typing while the caret is blinked off must bring it back, or the user could not see where
    // the text goes.
    editor_.OnKey(kKeyLeft, 0, "");
    EXPECT_TRUE(editor_.caret_on) << "a handled key shows the caret";
}

// Every case is pasted into both kinds of field. They differ only in line breaks: CR LF becomes
// one space in a single-line field and one line feed in a text area.
TEST_F(RbTextEdit, TheFilterOfTypedAndPastedText) {
    struct Case {
        std::string typed;
        std::string single_line;  // what a single-line field takes
        std::string area;         // what a text area takes
    };
    // U+FFFD, the replacement character, which stands in for bytes that are not valid UTF-8. A
    // sequence that began well and was cut short gives one, as E2 82 does. Bytes that cannot form
    // a sequence give one each: two for C0 80 and three for ED A0 80.
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {std::string(1, '\0'), "", ""},
        {"\x7F", "", ""},
        {"\xC3", fffd, fffd},
        {"a\r\nb", "a b", "a\nb"},
        {"\x01\x1F x\t", " x", " x"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA5"},
        {"\xC0\x80", fffd + fffd, fffd + fffd},                    // an overlong zero
        {"\xE2\x82", fffd, fffd},                                  // cut short
        {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},  // a surrogate
        {"\xE2\x82z", fffd + "z", fffd + "z"},
        {"\x80x\xFF", fffd + "x" + fffd, fffd + "x" + fffd},
    };
    for (const Case& c : cases) {
        for (const FieldCase& f : {kSectionTitle, kBlockText}) {
            // The field starts empty, so its text afterwards is the filtered paste alone.
            Start(f, "");
            CopyStringToClipboard(String(c.typed));
            // The paste counts as handled even when the filter leaves nothing of it.
            EXPECT_TRUE(editor_.OnKey('V', kQualifierCtrl, ""));
            const std::string& want = f.kind == kRbFieldSectionTitle ? c.single_line : c.area;
            // Printed with escapes, since the raw bytes would not be readable in a failure
            // message.
            EXPECT_EQ(*Text(f), want) << ::testing::PrintToString(c.typed);
            EXPECT_EQ(editor_.caret, want.size());
            // A paste that is filtered away completely is not reported as a change.
            EXPECT_EQ(host_.log.size(), want.empty() ? 0u : 1u);
            editor_.EndEdit();
        }
    }
}

TEST_F(RbTextEdit, ATextThatWouldPassTheBoundIsRefusedWhole) {
    // The bound applies to the text as it would be after the paste: the field, less the selection,
    // plus what is pasted.
    struct Case {
        const char* name;
        std::string field;
        std::size_t selection;  // bytes selected at the field's start
        std::size_t pasted;
        bool taken;
        const char* message;
    };
    // The bound is 65536 bytes. "Views" and 65531 more reach it exactly, and so do 65536 bytes
    // that replace all five selected ones. One byte above it is refused, although the message
    // rounds that size to 64.0 KB.
    const Case cases[] = {
        {"10 MB", "Views", 0, 10 * 1024 * 1024, false,
         "The text is too long for this field (10.0 MB; at most 64 KB)."},
        {"64 KiB and 1 byte", "", 0, 64 * 1024 + 1, false,
         "The text is too long for this field (64.0 KB; at most 64 KB)."},
        {"to exactly 64 KiB", "Views", 0, 64 * 1024 - 5, true, ""},
        {"over a selection, to exactly 64 KiB", "Views", 5, 64 * 1024, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(kSectionTitle, c.field);
        // The selection runs from the start of the field up to the caret; a size of 0 leaves just
        // a caret at 0.
        editor_.anchor = 0;
        editor_.caret = c.selection;
        CopyStringToClipboard(String(std::string(c.pasted, 'x')));
        EXPECT_TRUE(editor_.OnKey('v', kQualifierCtrl, ""));
        if (c.taken) {
            EXPECT_EQ(Text(kSectionTitle)->size(), kRbFieldMaxBytes);
            EXPECT_EQ(host_.log, std::vector<std::string>{"changed -1"});
        } else {
            // Nothing is cut to fit, and the selected text is not removed before the length is
            // checked.
            EXPECT_EQ(*Text(kSectionTitle), c.field);
            EXPECT_EQ(editor_.caret, c.selection) << "the selection stays";
            EXPECT_EQ(host_.log, std::vector<std::string>{std::string("message ") + c.message});
        }
        editor_.EndEdit();
    }
    // A full field takes no further key.
    Start(kBlockText, std::string(kRbFieldMaxBytes, 'y'));
    host_.log.clear();
    editor_.caret = editor_.anchor = kRbFieldMaxBytes;
    // Handled although refused: the host gets one entry in its log and the text stays as it was.
    EXPECT_TRUE(editor_.OnKey('a', 0, "a"));
    EXPECT_EQ(Text(kBlockText)->size(), kRbFieldMaxBytes);
    EXPECT_EQ(host_.log.size(), 1u);
    // A full field can still be shortened.
    EXPECT_TRUE(editor_.OnKey(kKeyBackspace, 0, ""));
    EXPECT_EQ(Text(kBlockText)->size(), kRbFieldMaxBytes - 1);
}

// Every operation that changes the report and every field kind, driven as a user would; the report saved
// into its document and the document into a scene file comes back equal.
TEST_F(RbTextEdit, AnEditedReportComesBackFromItsSceneFile) {
    // Painted before every press, because the controls are found where the last painting put them
    // and the press before may have added, moved or removed some. An ASSERT in a lambda leaves
    // only the lambda, so the test goes on after a failed press.
    auto press = [&](const ControlKey& key) {
        Paint();
        ASSERT_TRUE(Press(key)) << key.op << " " << key.block_id;
    };
    // Types at the end of the field, a character (all its UTF-8 bytes) a key.
    auto type = [&](Int32 kind, Int32 section_id, Int32 block_id, const std::string& text) {
        // The characters go straight into the report while the edit runs; EndEdit only closes it.
        // New text is added behind what the field already holds.
        Edit(kind, section_id, block_id);
        editor_.caret = editor_.anchor = editor_.FieldText(editor_.edit_field)->size();
        for (std::size_t i = 0; i < text.size();) {
            // Bytes of the form 10xxxxxx continue a character. The loop counts them so that a
            // character of two or three bytes is sent as one key; sent byte by byte, each piece
            // would be filtered as invalid.
            std::size_t n = 1;
            while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
            editor_.OnKey(static_cast<unsigned char>(text[i]), 0, text.substr(i, n));
            i += n;
        }
        editor_.EndEdit();
    };
    // Characters of one, two and three bytes, so that the way through the scene file is tested
    // beyond ASCII.
    const std::string accents = "\xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xE6\x8A\x95";
    type(kRbFieldTitle, 0, 0, "Salle " + accents);
    type(kRbFieldPlace, 0, 0, "Lyon");
    type(kRbFieldClient, 0, 0, "Corvessa");
    type(kRbFieldDates, 0, 0, "May");
    type(kRbFieldVersion, 0, 0, "v2");
    type(kRbFieldSummary, 0, 0, "one\ntwo");
    type(kRbFieldSectionTitle, 2, 0, " & more");
    type(kRbFieldBlockText, 1, 11, "\nline " + accents);
    type(kRbFieldBlockCaption, 1, 12, " (wide)");
    // The comments on these presses follow the ids given out. A new section takes two, one for
    // itself and one for its first block, and later presses name their targets by these ids.
    press({kRbHitButton, kRbOpAddSection, 0, 0, 0, 3});   // section 20, block 21
    press({kRbHitButton, kRbOpAddRender, 20, 21, 0, 0});  // block 22, selected
    press({kRbHitDropdown, kRbOpQuality, 0, 22, 0, 0});   // closed
    // The answer the next menu will give. It stays until it is set again, so it has to be changed
    // before each dropdown that should choose something else.
    host_.menu_answer = kRbMenuFirstId + 1;
    press({kRbHitDropdown, kRbOpQuality, 0, 22, 0, 0});
    host_.menu_answer = kRbMenuFirstId + 2;
    press({kRbHitDropdown, kRbOpRatio, 0, 22, 0, 0});
    // Layout 1 has two frames. The camera, pattern and solo presses that follow are for the second
    // one, index 1.
    press({kRbHitLayoutChoice, kRbOpLayout, 0, 22, 0, 1});
    host_.menu_answer = kRbMenuFirstId + 3;
    press({kRbHitDropdown, kRbOpCamera, 0, 22, 1, 0});
    press({kRbHitCheckbox, kRbOpPattern, 0, 22, 1, 0});
    press({kRbHitCheckbox, kRbOpSolo, 0, 22, 1, 0});
    press({kRbHitButton, kRbOpAddAllVps, 20, 0, 0, 0});  // block 23
    host_.menu_answer = kRbMenuFirstId;
    press({kRbHitDropdown, kRbOpVpCols, 0, 23, 0, 0});
    press({kRbHitCheckbox, kRbOpAllPattern, 0, 23, 0, 0});
    press({kRbHitCheckbox, kRbOpAllSolo, 0, 23, 0, 0});
    press({kRbHitButton, kRbOpAddTable, 20, 0, 0, 0});  // block 24
    host_.menu_answer = kRbMenuFirstId + 4;
    press({kRbHitDropdown, kRbOpSource, 0, 24, 0, 0});
    press({kRbHitCheckbox, kRbOpFlagRange, 0, 24, 0, 0});
    press({kRbHitButton, kRbOpBlockUp, 20, 24, 0, 0});
    // Removing block 21 does not free its id: the ids go on counting up to 26.
    press({kRbHitButton, kRbOpBlockRemove, 20, 21, 0, 0});
    press({kRbHitButton, kRbOpSectionDown, 20, 0, 0, 0});
    press({kRbHitButton, kRbOpSectionRemove, 3, 0, 0, 0});
    press({kRbHitButton, kRbOpSectionBreak, 2, 0, 0, 0});
    press({kRbHitButton, kRbOpAddSection, 0, 0, 0, 0});  // section 25, block 26
    report_.sections.back().flag = true;                 // the section flag no control sets
    // Taking the header off the page keeps its texts, as the summary checked below shows.
    press({kRbHitButton, kRbOpHeaderRemove, 0, 0, 0, 0});

    // The edits are checked before anything is saved. Comparing the saved and the loaded report
    // alone would also pass if the presses had changed nothing.
    const RbReport& edited = report_;
    // Ids 20 to 26 were given out, so the next one is 27.
    ASSERT_EQ(edited.next_id, 27);
    ASSERT_EQ(edited.sections.size(), 4u);
    // Section 20, moved down by one, now stands behind section 1. Of its four blocks, 21 was
    // removed.
    EXPECT_EQ(edited.sections[1].title, "New section");
    ASSERT_EQ(edited.sections[1].blocks.size(), 3u);
    const RbBlock& frames = edited.sections[1].blocks[0];
    EXPECT_EQ(frames.id, 22);
    // The menu that was closed left the quality alone; the second one chose entry 1.
    EXPECT_EQ(frames.quality, 1);
    EXPECT_EQ(frames.aspect, 2);
    EXPECT_EQ(frames.frame_layout, 1);
    EXPECT_EQ(frames.frame_sources, (std::vector<std::string>{"top", testing::kProjectorKey}));
    // Only the second frame's box was ticked, so the first stays false.
    EXPECT_EQ(frames.pattern_bits, (std::vector<bool>{false, true}));
    EXPECT_EQ(edited.sections[0].blocks[0].text, "Hello there\nline " + accents);
    // Typed text goes directly behind the old, without a space.
    EXPECT_EQ(edited.header.summary, "Two projectors.one\ntwo");

    common_ketra::testing::ScratchFolder folder;
    BaseDocument* document = BaseDocument::Alloc();
    ASSERT_NE(document, nullptr);
    // The way out has two steps: the report goes into the document, and the document into the
    // file. Loading reverses both.
    RbSaveReport(document, edited);
    const Filename file = Filename::FromPath(folder / "edited.json");
    String error;
    ASSERT_TRUE(SaveDocument(document, file, &error)) << error.Utf8();
    // Freed before the file is read, so that what comes back can come only from the file.
    BaseDocument::Free(document);
    std::unique_ptr<BaseDocument> reopened(LoadDocument(file, &error));
    ASSERT_NE(reopened, nullptr) << error.Utf8();
    RbReport loaded;
    ASSERT_TRUE(RbLoadReport(reopened.get(), loaded));
    // Compares the whole report, so a field that is not saved or not read shows up here, as long
    // as its value differs from that of a new report.
    EXPECT_EQ(loaded, edited);
}

}  // namespace
}  // namespace cinema
