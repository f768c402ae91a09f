#include "SettingsJson.h"

#include "JsonWriter.h"

namespace tools {

std::string SettingsToJson(const config::Settings& s, bool showSecrets) {
    CJsonWriter json;
    json.BeginObject();
    json.String("gameheader", s.gameheader);
    for (const auto& [key, value] : {std::pair<const char*, int>{"top", s.top},
                                     {"left", s.left},
                                     {"right", s.right},
                                     {"bottom", s.bottom},
                                     {"topLeftImage", s.topLeftImage},
                                     {"topRightImage", s.topRightImage},
                                     {"bottomLeftImage", s.bottomLeftImage},
                                     {"bottomRight", s.bottomRight},
                                     {"topImage", s.topImage},
                                     {"leftImage", s.leftImage},
                                     {"logx", s.logx},
                                     {"logy", s.logy},
                                     {"titlex", s.titlex},
                                     {"titley", s.titley},
                                     {"titleWidth", s.titleWidth},
                                     {"titleHeight", s.titleHeight},
                                     {"htmlHeadHeight", s.htmlHeadHeight},
                                     {"force", s.force},
                                     {"BoLihk", s.BoLihk ? 1 : 0},
                                     {"BoRegedit", s.BoRegedit ? 1 : 0},
                                     {"port", s.port},
                                     {"titleColor", s.titleColor},
                                     {"loginCenterColor", s.loginCenterColor},
                                     {"minGameWidth", s.minGameWidth},
                                     {"minGameHeight", s.minGameHeight},
                                     {"loginWidth", s.loginWidth},
                                     {"loginHeight", s.loginHeight},
                                     {"BoPlaySwf", s.BoPlaySwf ? 1 : 0},
                                     {"connectPort", s.connectPort},
                                     {"loginTextX", s.loginTextX},
                                     {"loginTextY", s.loginTextY}}) {
        json.Number(key, value);
    }
    const std::string maskedKey = showSecrets ? s.aesKey : std::string(s.aesKey.size(), '*');
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"title", s.title},
                                     {"loginPhpName", s.loginPhpName},
                                     {"gameClientPhpName", s.gameClientPhpName},
                                     {"from", s.from},
                                     {"initname", s.initname},
                                     {"firstUrl", s.firstUrl},
                                     {"notityTitle", s.notityTitle},
                                     {"notifyCloseTitle", s.notifyCloseTitle},
                                     {"clearFlashTitle", s.clearFlashTitle},
                                     {"clearFlashMsg", s.clearFlashMsg},
                                     {"versionUrl", s.versionUrl},
                                     {"ipUrl", s.ipUrl},
                                     {"exeUrl", s.exeUrl},
                                     {"server", s.server},
                                     {"version", s.version},
                                     {"closeMsg", s.closeMsg},
                                     {"spid", s.spid},
                                     {"hashkey", s.hashkey},
                                     {"hashdicttxt", s.hashdicttxt},
                                     {"hashdictzip", s.hashdictzip},
                                     {"aesKey", maskedKey},
                                     {"swf", s.swf},
                                     {"suffix", s.suffix},
                                     {"logintexts", s.logintexts}}) {
        json.String(key, value);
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
