// The texts a window shows, as the dialog script's texts step writes them (one line each: the gadget, the
// text's extent x, y, width, height, its box x, y, width, height, and the text, separated by tabs), and the
// two faults a reader sees at a glance: a text that leaves its box, and two texts over each other.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace halyx_test {

struct ShownText {
    int gadget = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int box_x = 0, box_y = 0, box_width = 0, box_height = 0;
    std::string text;
};

inline std::vector<ShownText> ReadShownTexts(const std::filesystem::path& file) {
    std::vector<ShownText> texts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        ShownText t;
        int* fields[] = {&t.gadget, &t.x,     &t.y,         &t.width,     &t.height,
                         &t.box_x,  &t.box_y, &t.box_width, &t.box_height};
        std::size_t at = 0;
        bool read = true;
        for (int* field : fields) {
            const std::size_t tab = line.find('\t', at);
            if (tab == std::string::npos) {
                read = false;
                break;
            }
            *field = std::stoi(line.substr(at, tab - at));
            at = tab + 1;
        }
        if (!read) continue;
        t.text = line.substr(at);
        texts.push_back(std::move(t));
    }
    return texts;
}

inline std::string Describe(const ShownText& t) {
    std::ostringstream out;
    out << "\"" << t.text << "\" (gadget " << t.gadget << ", " << t.x << "," << t.y << " " << t.width << "x"
        << t.height << " in " << t.box_x << "," << t.box_y << " " << t.box_width << "x" << t.box_height
        << ")";
    return out.str();
}

// The texts that do not lie wholly inside their box.
inline std::vector<std::string> TextsOutsideTheirBoxes(const std::vector<ShownText>& texts) {
    std::vector<std::string> faults;
    for (const ShownText& t : texts) {
        if (t.x < t.box_x || t.y < t.box_y || t.x + t.width > t.box_x + t.box_width ||
            t.y + t.height > t.box_y + t.box_height)
            faults.push_back(Describe(t));
    }
    return faults;
}

// The pairs of texts whose extents overlap.
inline std::vector<std::string> OverlappingTexts(const std::vector<ShownText>& texts) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const ShownText& a = texts[i];
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            const ShownText& b = texts[j];
            if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
                faults.push_back(Describe(a) + " and " + Describe(b));
        }
    }
    return faults;
}

// The texts that end in "..." with a digit in them: a figure cut short.
inline std::vector<std::string> ElidedFigures(const std::vector<ShownText>& texts) {
    std::vector<std::string> faults;
    for (const ShownText& t : texts) {
        const bool elided = t.text.size() >= 3 && t.text.compare(t.text.size() - 3, 3, "...") == 0;
        if (elided && t.text.find_first_of("0123456789") != std::string::npos) faults.push_back(Describe(t));
    }
    return faults;
}

inline const ShownText* FindShownText(const std::vector<ShownText>& texts, const std::string& text) {
    for (const ShownText& t : texts)
        if (t.text == text) return &t;
    return nullptr;
}

// Every fault of the texts file, one a line; empty when the texts fit their boxes, none lies over another
// and no figure is cut short.
inline std::string LayoutFaults(const std::filesystem::path& file) {
    const std::vector<ShownText> texts = ReadShownTexts(file);
    std::string out;
    if (texts.empty()) out += file.filename().string() + ": no texts\n";
    for (const std::string& f : TextsOutsideTheirBoxes(texts)) out += "outside its box: " + f + "\n";
    for (const std::string& f : OverlappingTexts(texts)) out += "over each other: " + f + "\n";
    for (const std::string& f : ElidedFigures(texts)) out += "a figure cut short: " + f + "\n";
    return out;
}

}  // namespace halyx_test
