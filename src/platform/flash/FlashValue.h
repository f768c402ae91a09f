#pragma once

#include <string>
#include <utility>
#include <vector>

namespace platform::flash {

// A value that crosses between a movie and its host through an external call: what ActionScript can
// hand to ExternalInterface.call and what the control writes into its invoke XML.
struct FlashValue {
    enum class Kind { kString, kNumber, kTrue, kFalse, kNull, kUndefined, kArray, kObject };

    Kind kind = Kind::kUndefined;
    std::string text;   // kString: UTF-8 text
    double number = 0;  // kNumber
    // kArray: members in index order with their index as the name; kObject: properties in order.
    std::vector<std::pair<std::string, FlashValue>> members;

    // Defined where the type is complete: a vector of pairs holding the type itself cannot have its
    // default constructor implied inside the class (clang with libstdc++ rejects it).
    FlashValue();

    static FlashValue String(std::string value) {
        FlashValue v;
        v.kind = Kind::kString;
        v.text = std::move(value);
        return v;
    }
    static FlashValue Number(double value) {
        FlashValue v;
        v.kind = Kind::kNumber;
        v.number = value;
        return v;
    }
    static FlashValue Boolean(bool value) {
        FlashValue v;
        v.kind = value ? Kind::kTrue : Kind::kFalse;
        return v;
    }
    static FlashValue Of(Kind kind) {
        FlashValue v;
        v.kind = kind;
        return v;
    }
};

// A number as both ActionScript and page script write it: the shortest text that reads back the same,
// NaN, Infinity or -Infinity.
std::string NumberText(double value);

}  // namespace platform::flash
