/*
 * Holds scene texts and scene loads within fixed bounds. A text is streamed through a SAX handler
 * that counts values and text bytes without building a tree, and keeps a stack of open containers
 * so that a refusal can name its element. A load is counted separately: a thread-local pointer
 * leads to the innermost SceneBudgetScope, and CountSceneNode and CountSceneEntry add to that
 * scope alone. The entry bound is read through SceneEntryLimit, which tests can lower for the
 * whole process.
 */
#include "scene_limits.h"

#include <atomic>
#include <vector>

#include "host/scene_file.h"
#include "scene_json.h"

namespace cinema::scene {

namespace {

std::string Count(std::size_t n) {
    return std::to_string(n);
}

// The reader's events, counted with the path of the element each one belongs to.
class TextTally final : public nlohmann::json_sax<Json> {
public:
    // Empty when the text passed, else the refusal.
    std::string failure;
    // Set by Fail only. A parser error leaves it empty and carries its place inside `failure`.
    std::string failure_path;
    // Tells CheckSceneText that the parser stopped the read, not one of the bounds.
    bool not_json = false;

    bool null() override { return Value(); }
    bool boolean(bool) override { return Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& text) override { return Value() && Text(text.size(), "a text"); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(true); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override {
        Frame& frame = frames_.back();
        // Stored before the size check, so that a refusal of the name already points at this
        // member.
        frame.key = ShownKey(name);
        // Short names live inside the reader's own records; longer ones cost their bytes.
        return Text(name.size(), "a member name", name.size() > 15 ? name.size() : 0);
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        not_json = true;
        failure = error.what();
        // A number too large for a double: the library names the number only.
        if (dynamic_cast<const nlohmann::detail::out_of_range*>(&error)) {
            // The number never reached Value(), so `next` is still its own index: in [1, 1e400]
            // `next` is 1 and PendingPath gives [1], where Path would give [0].
            const std::string path = PendingPath();
            const std::string line = Count(LineAt(position));
            failure += path.empty() ? " at line " + line : " at " + path + " (line " + line + ")";
        }
        return false;
    }

    explicit TextTally(std::string_view text) : text_(text) {}

private:
    // One open array or object; the stack runs from the outermost to the innermost.
    struct Frame {
        bool array = false;
        std::size_t next = 0;  // arrays: the index of the next item
        std::string key;       // objects: the member being read
    };

    // Needs Value() or key() to have run for the current element: `next` is then at least 1 in
    // each open array, and next - 1 cannot wrap.
    std::string Path() const {
        std::string path;
        for (const Frame& frame : frames_) {
            path = frame.array ? Item(path, frame.next - 1) : Member(path, frame.key);
        }
        return path;
    }

    // The path of the value being read (the next item of the innermost array).
    std::string PendingPath() const {
        std::string path;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Frame& frame = frames_[i];
            const bool innermost = i + 1 == frames_.size();
            path =
                frame.array ? Item(path, innermost ? frame.next : frame.next - 1) : Member(path, frame.key);
        }
        return path;
    }

    std::size_t LineAt(std::size_t offset) const { return LineOf(text_, offset); }

    bool Fail(const std::string& text) {
        failure_path = Path();
        failure = text;
        return false;
    }

    // Containers pass here too. The parent's index moves before the count is checked, so Fail
    // names the value that went over.
    bool Value() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().next;
        if (++values_ > kMaxSceneValues)
            return Fail("the scene holds more than " + Count(kMaxSceneValues) + " values");
        return true;
    }

    // The length bound looks at `bytes`, the running total at `counted`: a member name of 10 bytes
    // adds 0, one of 16 bytes adds 16.
    bool Text(std::size_t bytes, const char* what, std::size_t counted) {
        if (bytes > kMaxSceneTextBytes) {
            return Fail(std::string(what) + " of " + Count(bytes) + " bytes (at most " +
                        Count(kMaxSceneTextBytes) + ")");
        }
        text_bytes_ += counted;
        if (text_bytes_ > kMaxSceneStringBytes)
            return Fail("the scene's texts hold more than " + Count(kMaxSceneStringBytes) + " bytes");
        return true;
    }
    bool Text(std::size_t bytes, const char* what) { return Text(bytes, what, bytes); }

    // The container is counted as an item of its parent first; with the push before Value(), an
    // array would advance its own index instead.
    bool Open(bool array) {
        if (!Value()) return false;
        frames_.push_back({array, 0, {}});
        return true;
    }

    bool Close() {
        frames_.pop_back();
        return true;
    }

    std::string_view text_;
    std::vector<Frame> frames_;
    std::size_t values_ = 0;
    std::size_t text_bytes_ = 0;
};

// The innermost live scope of this thread, or null when nothing is to be counted.
thread_local SceneBudgetScope* g_budget = nullptr;

}  // namespace

void CheckSceneText(std::string_view text) {
    TextTally tally(text);
    // A bound's refusal also ends the parse with false, so the specific causes are tested before
    // `read`.
    const bool read = Json::sax_parse(text.begin(), text.end(), &tally);
    if (tally.not_json) throw SceneError("", "not valid JSON: " + tally.failure);
    if (!tally.failure.empty()) throw SceneError(tally.failure_path, tally.failure);
    if (!read) throw SceneError("", "not valid JSON");
}

// A nested scope starts from zero, and its counts are not added to the outer one.
SceneBudgetScope::SceneBudgetScope() : outer_(g_budget) {
    g_budget = this;
}

// Scopes must end on the thread that opened them and in reverse order, or the pointer would lead
// to a dead scope.
SceneBudgetScope::~SceneBudgetScope() {
    g_budget = outer_;
}

// A container counts as an entry itself as well as by its contents: three entries, one of them a
// container of two, give 5.
std::size_t CountEntries(const BaseContainer& container) {
    std::size_t n = container.Size();
    for (std::size_t i = 0; i < container.Size(); ++i) {
        if (const BaseContainer* sub = container.GetIndexData(i)->GetContainer()) n += CountEntries(*sub);
    }
    return n;
}

namespace {

void CheckEntries(std::size_t entries, const std::string& path) {
    if (entries > SceneEntryLimit()) {
        throw SceneError(path, "the scene's nodes hold more than " + Count(SceneEntryLimit()) +
                                   " entries (their defaults included)");
    }
}

}  // namespace

void CountSceneNode(const std::string& path, const BaseContainer* defaults) {
    if (!g_budget) return;
    if (++g_budget->nodes_ > kMaxSceneNodes)
        throw SceneError(path, "the scene holds more than " + Count(kMaxSceneNodes) + " nodes");
    // The defaults are added before the check, so the node whose defaults cross the limit is the
    // one named. A total equal to the limit passes.
    if (defaults) CheckEntries(g_budget->entries_ += CountEntries(*defaults), path);
}

void CountSceneEntry(const std::string& path) {
    if (g_budget) CheckEntries(++g_budget->entries_, path);
}

// Works on finished totals and needs no open scope.
void CheckSceneTally(std::size_t nodes, std::size_t entries) {
    if (nodes > kMaxSceneNodes) {
        throw SceneError("", "the scene holds " + Count(nodes) + " nodes; a scene file holds at most " +
                                 Count(kMaxSceneNodes));
    }
    if (entries > SceneEntryLimit()) {
        throw SceneError("", "the scene's nodes hold " + Count(entries) +
                                 " entries; a scene file holds at most " + Count(SceneEntryLimit()));
    }
}

}  // namespace cinema::scene

namespace cinema {

namespace {

// Zero means that no lower limit is set.
std::atomic<std::size_t> g_entry_limit{0};

}  // namespace

std::size_t SceneEntryLimit() {
    const std::size_t limit = g_entry_limit.load(std::memory_order_relaxed);
    return limit ? limit : kMaxSceneEntries;
}

void SetSceneEntryLimitForTesting(std::size_t limit) {
    // Only a lower limit takes effect: 0, kMaxSceneEntries or anything above it stores 0, which
    // brings the normal bound back.
    g_entry_limit.store(limit < kMaxSceneEntries ? limit : 0, std::memory_order_relaxed);
}

}  // namespace cinema
