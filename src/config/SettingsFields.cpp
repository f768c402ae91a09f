/*
 * Holds the one table that ties each scalar key to a member of Settings, its default and, for
 * texts, its width. The Settings constructor walks the table to set the defaults, and the settings
 * reader walks the same rows to fill in the file's values, so a new row serves both. Row order
 * matters to the reader: it checks the length of aesKey as soon as it has read it and may stop
 * there, and port and the rows below it then keep the values they had.
 */
#include "config/SettingsFields.h"

namespace config {

namespace {

using S = Settings;

// In the order of the file's description; the reader stops after aesKey when the key is unusable, so
// what comes after it is not read then.
constexpr SettingsField kFields[] = {
    TextField("gameheader", &S::gameheader, "", 64),
    NumberField("left", &S::left, 0),
    NumberField("right", &S::right, 0),
    NumberField("top", &S::top, 0),
    NumberField("bottom", &S::bottom, 0),
    NumberField("topLeftImage", &S::topLeftImage, 0),
    NumberField("topRightImage", &S::topRightImage, 0),
    NumberField("bottomLeftImage", &S::bottomLeftImage, 0),
    NumberField("bottomRight", &S::bottomRight, 0),
    NumberField("topImage", &S::topImage, 0),
    NumberField("leftImage", &S::leftImage, 0),
    NumberField("htmlHeadHeight", &S::htmlHeadHeight, 0),
    NumberField("minGameWidth", &S::minGameWidth, 800),
    NumberField("minGameHeight", &S::minGameHeight, 600),
    NumberField("loginWidth", &S::loginWidth, 800),
    NumberField("loginHeight", &S::loginHeight, 600),
    NumberField("titleColor", &S::titleColor, 0xFFFFFF),
    NumberField("loginCenterColor", &S::loginCenterColor, 0xFFFFFF),
    TextField("title", &S::title, "", 128),
    TextField("firstUrl", &S::firstUrl, "", 128),
    FlagField("BoRegedit", &S::BoRegedit),
    FlagField("BoLihk", &S::BoLihk),
    TextField("notityTitle", &S::notityTitle, "", 64),
    TextField("notifyCloseTitle", &S::notifyCloseTitle, "", 64),
    TextField("initname", &S::initname, "", 64),
    TextField("suffix", &S::suffix, "cbp,swf,zip,txt,dat", 48),
    TextField("from", &S::from, "", 64),
    TextField("clearFlashTitle", &S::clearFlashTitle, "", 64),
    TextField("clearFlashMsg", &S::clearFlashMsg, "", 128),
    TextField("closeMsg", &S::closeMsg, "", 64),
    TextField("versionUrl", &S::versionUrl, "", 128),
    TextField("ipUrl", &S::ipUrl, "", 128),
    TextField("exeUrl", &S::exeUrl, "", 128),
    TextField("server", &S::server, "", 64),
    TextField("version", &S::version, "", 64),
    TextField("spid", &S::spid, "qnrt_vex", 20),
    TextField("loginPhpName", &S::loginPhpName, "login.php", 32),
    TextField("gameClientPhpName", &S::gameClientPhpName, "game_client.php", 32),
    TextField("hashkey", &S::hashkey, "hashkey.txt", 32),
    TextField("hashdicttxt", &S::hashdicttxt, "hashdict.txt", 32),
    TextField("hashdictzip", &S::hashdictzip, "hashdict.zip", 32),
    FlagField("BoPlaySwf", &S::BoPlaySwf),
    TextField("swf", &S::swf, "GameFrame.dat", 32),
    TextField("aesKey", &S::aesKey, kDefaultAesKey, 32),
    NumberField("port", &S::port, 80),
    TextField("logintexts", &S::logintexts, "", 64),
    NumberField("loginTextX", &S::loginTextX, 0),
    NumberField("loginTextY", &S::loginTextY, 0),
    NumberField("logx", &S::logx, 0),
    NumberField("logy", &S::logy, 0),
    NumberField("titlex", &S::titlex, 0),
    NumberField("titley", &S::titley, 0),
    NumberField("titleWidth", &S::titleWidth, 0),
    NumberField("titleHeight", &S::titleHeight, 0),
    NumberField("force", &S::force, 0),
    NumberField("connectPort", &S::connectPort, 0),
};

}  // namespace

// The span views a table with static storage, so it stays valid for the whole run.
std::span<const SettingsField> SettingsFields() {
    return kFields;
}

// The table is a compile-time constant, so even a Settings object built before main finds it
// complete. Members without a row, such as the lists and tipmsg, keep their own initialisers.
Settings::Settings() {
    for (const SettingsField& field : kFields) {
        if (field.text != nullptr) {
            // Nothing is cut to the width here, so a default in the table has to fit its own
            // field.
            this->*field.text = field.textDefault;
        } else if (field.number != nullptr) {
            this->*field.number = field.numberDefault;
        } else {
            // A flag row carries no default. False is also what the reader makes of an absent
            // flag, since it reads as 0 and 0 is below 1.
            this->*field.flag = false;
        }
    }
    // The edgeImage keys are numbered and have no row, so they are set apart, with the constant
    // the reader falls back to.
    edgeImage.fill(kDefaultEdgeImage);
}

}  // namespace config
