// What must hold for any text read as a dialog script: the reader neither crashes nor throws, a refusal
// says why, and what it accepts is a script a dialog can run (each step with its place, rows from 0, gadgets
// above 0, snapshots as .png files). Shared by the random-input test and the libFuzzer target.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "host/dialog_script.h"

namespace cinema::dialog_script_checks {

inline bool EndsWithPng(std::string_view file) {
    if (file.size() < 4) return false;
    std::string end(file.substr(file.size() - 4));
    for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return end == ".png";
}

// Empty when every property holds, else the first that does not. `message` gets the reader's refusal.
inline std::string DialogScriptTextFault(std::string_view text, std::string* message = nullptr) {
    DialogScript script;
    std::string error;
    bool read = false;
    try {
        read = ParseDialogScript(text, script, error);
    } catch (const std::exception& e) {
        return std::string("the reader threw: ") + e.what();
    } catch (...) {
        return "the reader threw";
    }
    if (message) *message = read ? std::string() : error;
    if (!read) return error.empty() ? "a refusal without a reason" : std::string();
    for (const DialogScript::Dialog& dialog : script.dialogs) {
        for (const DialogStep& step : dialog.steps) {
            if (step.where.empty()) return "a step without its place";
            if (step.row < 0) return step.where + ": a row below 0";
            if (step.kind != DialogStepKind::Command && step.gadget < 0)
                return step.where + ": a gadget below 0";
            if (step.kind == DialogStepKind::Snapshot && !EndsWithPng(step.text))
                return step.where + ": a snapshot that is no PNG file";
        }
        for (const ScriptedAnswer& answer : dialog.answers) {
            if (answer.where.empty()) return "an answer without its place";
            if (const auto& c = answer.colour;
                c && !(c->x >= 0 && c->x <= 1 && c->y >= 0 && c->y <= 1 && c->z >= 0 && c->z <= 1))
                return answer.where + ": a colour outside 0 to 1";
        }
    }
    return {};
}

}  // namespace cinema::dialog_script_checks
