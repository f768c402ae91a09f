/*
 * Renders a settings record as JSON in two parts. The scalar settings come from the table
 * SettingsFields(), whose entries hold a key and pointers to members, so a scalar added to that
 * table shows up here without a change. The lists are written out by hand below, so a new list or
 * a new member of a record needs its own line.
 */
#include "SettingsJson.h"

#include "JsonWriter.h"
#include "config/SettingsFields.h"

namespace tools {

std::string SettingsToJson(const config::Settings& s, bool showSecrets) {
    CJsonWriter json;
    json.BeginObject();
    for (const config::SettingsField& field : config::SettingsFields()) {
        // Compares pointers to members, not names or values, so exactly the aesKey entry matches.
        // It has to come before the general text branch, which would print the key itself. A key
        // of 16 characters gives 16 asterisks, and an empty one gives an empty string.
        if (field.text == &config::Settings::aesKey && !showSecrets) {
            json.String(field.key, std::string(s.aesKey.size(), '*'));
        } else if (field.text != nullptr) {
            json.String(field.key, s.*field.text);
        } else if (field.number != nullptr) {
            json.Number(field.key, s.*field.number);
        } else {
            // Reached when text and number are both null, so such a table entry must have its flag
            // pointer set. A flag is written as 1 or 0, not as true or false.
            json.Number(field.key, s.*field.flag ? 1 : 0);
        }
    }

    json.BeginArray("link");
    for (const config::LinkRecord& link : s.links) {
        json.BeginObject();
        json.String("url", link.url);
        json.Number("x", link.x);
        json.Number("y", link.y);
        json.Number("width", link.width);
        json.Number("height", link.height);
        json.Number("type", link.type);
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("menu");
    for (const config::MenuRecord& menu : s.menus) {
        json.BeginObject();
        json.String("title", menu.title);
        json.Number("type", menu.type);
        json.Number("shortCut", menu.shortCut);
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("gamePic");
    for (const config::PictureRecord& picture : s.pictures) {
        json.BeginObject();
        json.Number("x", picture.x);
        json.Number("y", picture.y);
        json.Number("width", picture.width);
        json.Number("height", picture.height);
        json.Number("interval", picture.interval);
        json.Number("count", picture.count);
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("gamebutton");
    for (const config::GameButtonRecord& button : s.gameButtons) {
        json.BeginObject();
        json.Number("x", button.x);
        json.Number("y", button.y);
        json.Number("type", button.type);
        json.Number("image", button.image);
        json.Number("color", button.color);
        json.Number("shortCut", button.shortCut);
        json.String("title", button.title);
        json.String("url", button.url);
        json.String("tips", button.tips);
        json.EndObject();
    }
    json.EndArray();

    json.BeginArray("tipmsg");
    for (const std::string& tip : s.tipmsg) {
        // The elements of an array have no name in JSON, so the key is null here and for edgeImage
        // below.
        json.String(nullptr, tip);
    }
    json.EndArray();

    json.BeginArray("edgeImage");
    for (const int edge : s.edgeImage) {
        json.Number(nullptr, edge);
    }
    json.EndArray();
    json.EndObject();
    return json.Text();
}

}  // namespace tools
