/*
 * Feeds small settings texts through the reader and checks the record that comes out: defaults,
 * number and flag conversion, section grammar, counted lists, cut texts and refusals. Parse runs
 * the reader alone on a text in memory, and WithLink supplies the one link without which the
 * reader answers kNoLinks. The last test takes the longer path: it packs files into an executable,
 * opens that package, loads the settings text and then parses it, while a capturing message box
 * records what the user would see.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "config/LauncherConfig.h"
#include "config/SettingsFields.h"
#include "config/SettingsReader.h"
#include "config/StartupMessages.h"
#include "support/TestSupport.h"

using config::CSettingsReader;
using config::Settings;
using ::testing::ElementsAre;
using testing_support::CCapturingMessageBox;
using testing_support::CTempDir;

namespace {

// Keeps the outcome next to the record, since a refusal still leaves settings to inspect, as
// RefusalsOfTheReader does with the lists after kCountTooLarge.
struct Parsed {
    CSettingsReader::Result result;
    Settings settings;
};

Parsed Parse(const std::string& text) {
    // The flags turn UTF-8 on and repeated keys and multi-line values off. With repeated keys off,
    // a later line replaces an earlier one of the same name, which FileGrammar relies on for its
    // two titles.
    CSimpleIniA document(true, false, false);
    // SimpleIni reports errors as negative codes, so zero and above count as loaded. A failure
    // here is recorded but the reader still runs, because ASSERT macros cannot be used in a
    // function that returns a value.
    EXPECT_GE(document.LoadData(text.data(), text.size()), 0);
    Parsed parsed{CSettingsReader::Result::kOk, Settings{}};
    parsed.result = CSettingsReader(document).Read(parsed.settings);
    return parsed;
}

// The result ends with a newline while still inside [global], so a caller may append more global
// keys before it opens further sections.
std::string WithLink(const std::string& global) {
    return "[global]\nlinkCount=1\n" + global + "\n";
}

}  // namespace

TEST(Settings, DefaultsWhenKeysAreAbsent) {
    const Parsed parsed = Parse(WithLink(""));
    ASSERT_EQ(parsed.result, CSettingsReader::Result::kOk);
    const Settings& s = parsed.settings;
    EXPECT_EQ(s.port, 80);
    EXPECT_EQ(s.spid, "qnrt_vex");
    EXPECT_EQ(s.hashkey, "hashkey.txt");
    EXPECT_EQ(s.hashdicttxt, "hashdict.txt");
    EXPECT_EQ(s.hashdictzip, "hashdict.zip");
    EXPECT_EQ(s.swf, "GameFrame.dat");
    EXPECT_EQ(s.suffix, "cbp,swf,zip,txt,dat");
    EXPECT_EQ(s.loginPhpName, "login.php");
    EXPECT_EQ(s.gameClientPhpName, "game_client.php");
    EXPECT_EQ(s.aesKey, config::kDefaultAesKey);
    EXPECT_EQ(s.titleColor, 0xFFFFFF);
    EXPECT_EQ(s.minGameWidth, 800);
    EXPECT_EQ(s.minGameHeight, 600);
    EXPECT_EQ(s.edgeImage, (std::array<int, 8>{9, 9, 9, 9, 9, 9, 9, 9}));
    EXPECT_FALSE(s.BoPlaySwf);
    ASSERT_EQ(s.links.size(), 1u);
    EXPECT_EQ(s.links[0].url, "_blank");  // a counted section that is absent gives a record of defaults
    EXPECT_EQ(s.links[0].type, 0);
}

TEST(Settings, EachListedKeyHasOneMemberAndAFreshRecordHoldsTheDefaults) {
    const Parsed absent = Parse(WithLink(""));
    ASSERT_EQ(absent.result, CSettingsReader::Result::kOk);
    // This record never went through the reader. Comparing it with the one read from a file
    // without these keys shows that the record's own initial values and the reader's defaults
    // agree.
    const Settings fresh;
    // Each key gets a value of its own, so a key read into another key's member shows.
    std::string file;
    std::set<std::string> keys;
    int n = 0;
    for (const config::SettingsField& field : config::SettingsFields()) {
        std::string key = field.key;
        // Key names match in either letter case, so two entries that differ only in case would
        // name the same key; lower-casing them first lets the set catch that. The cast is needed
        // because tolower is undefined for negative char values.
        for (char& c : key) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_TRUE(keys.insert(key).second) << field.key << " is listed twice";
        ++n;
        // The first member pointer that is not null decides the kind. An entry with neither text
        // nor number is taken as a flag, so its flag pointer must be set.
        if (field.text != nullptr) {
            EXPECT_EQ(fresh.*field.text, absent.settings.*field.text) << field.key;
            const std::string value = "v" + std::to_string(n);
            // The reader refuses a file whose aesKey is not 16 bytes long, so this one value is
            // filled up: v12 gets thirteen k's behind it.
            file += std::string(field.key) + "=" +
                    (field.text == &Settings::aesKey ? value + std::string(16 - value.size(), 'k') : value) +
                    "\n";
        } else if (field.number != nullptr) {
            EXPECT_EQ(fresh.*field.number, absent.settings.*field.number) << field.key;
            // Numbers start at 1001, away from defaults such as 80, 600 and 800, so a key that was
            // not read does not pass by accident.
            file += std::string(field.key) + "=" + std::to_string(1000 + n) + "\n";
        } else {
            EXPECT_FALSE(fresh.*field.flag) << field.key;
            file += std::string(field.key) + "=1\n";
        }
    }
    EXPECT_EQ(fresh.edgeImage, absent.settings.edgeImage);

    const Parsed set = Parse(WithLink(file));
    ASSERT_EQ(set.result, CSettingsReader::Result::kOk);
    // The second pass has to count exactly as the first did, because n is the only tie between a
    // key and the value written for it.
    n = 0;
    for (const config::SettingsField& field : config::SettingsFields()) {
        ++n;
        if (field.text != nullptr) {
            // Only the v and its number are compared, as aesKey carries padding after them. For n
            // = 12 the prefix is three characters, v12.
            EXPECT_EQ((set.settings.*field.text).substr(0, 1 + std::to_string(n).size()),
                      "v" + std::to_string(n))
                << field.key;
        } else if (field.number != nullptr) {
            EXPECT_EQ(set.settings.*field.number, 1000 + n) << field.key;
        } else {
            EXPECT_TRUE(set.settings.*field.flag) << field.key;
        }
    }
}

TEST(Settings, ValueConversionRules) {
    struct Case {
        const char* line;
        int Settings::*field;
        int expected;
    };
    // Leading blanks are skipped, a sign is taken and reading stops at the first character that is
    // not a digit; no digits at all gives 0. So 0x10 stops at the x and yields 0, the remark after
    // 1000 does no harm, and a number too big for an int is pinned to 2147483647 instead of
    // wrapping.
    const Case cases[] = {
        {"minGameWidth=1000 ; a remark", &Settings::minGameWidth, 1000},
        {"minGameWidth=  -42x", &Settings::minGameWidth, -42},
        {"minGameWidth=0x10", &Settings::minGameWidth, 0},
        {"minGameWidth=abc", &Settings::minGameWidth, 0},
        {"minGameWidth=99999999999", &Settings::minGameWidth, 2147483647},
        {"port=", &Settings::port, 0},  // present but empty: 0, not the default
        {"port=8080", &Settings::port, 8080},
        {"titleColor=255", &Settings::titleColor, 255},
        {"Connectport=7000", &Settings::connectPort, 7000},  // names ignore letter case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed parsed = Parse(WithLink(c.line));
        ASSERT_EQ(parsed.result, CSettingsReader::Result::kOk);
        EXPECT_EQ(parsed.settings.*(c.field), c.expected);
    }

    struct FlagCase {
        const char* line;
        bool expected;
    };
    // A flag is on only for a number above zero: 7 turns it on, -1 does not, and yes has no digits
    // to read.
    for (const FlagCase& c :
         {FlagCase{"BoPlaySwf=1", true}, FlagCase{"BoPlaySwf=7", true}, FlagCase{"BoPlaySwf=0", false},
          FlagCase{"BoPlaySwf=-1", false}, FlagCase{"BoPlaySwf=yes", false}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Parse(WithLink(c.line)).settings.BoPlaySwf, c.expected);
    }
}

TEST(Settings, FileGrammar) {
    // Blanks inside the brackets and round the equals sign drop out, and a line without an equals
    // sign is skipped. LinkCount asks for two links: [LINK1] fills the first, [linkbox1] merely
    // shares the prefix and is left out, and the missing second section leaves a record with the
    // default url.
    const std::string text =
        "; a comment line\r\n"
        "# another comment\r\n"
        "[ GLOBAL ]\r\n"
        "LinkCount = 2\r\n"
        "firstUrl=\r\n"
        "title = Dragon  Game  \r\n"
        "a line without an equals sign\r\n"
        "title=second title wins\r\n"
        "delay=5\r\n"
        "[LINK1]\r\n"
        "URL=http://a.example/?x=1;y=2\r\n"
        "Type=4\r\n"
        "[linkbox1]\r\n"
        "url=ignored\r\n"
        "[global]\n"
        "spid=op7\n";
    const Parsed parsed = Parse(text);
    ASSERT_EQ(parsed.result, CSettingsReader::Result::kOk);
    const Settings& s = parsed.settings;
    EXPECT_EQ(s.firstUrl, "");
    EXPECT_EQ(s.title, "second title wins");
    EXPECT_EQ(s.spid, "op7");  // two sections of the same name are one
    ASSERT_EQ(s.links.size(), 2u);
    // A semicolon starts a comment only at the head of a line, so the y=2 part stays in the value.
    EXPECT_EQ(s.links[0].url, "http://a.example/?x=1;y=2");
    EXPECT_EQ(s.links[0].type, 4);
    EXPECT_EQ(s.links[1].url, "_blank");
}

TEST(Settings, ListsHaveExactlyTheCountedEntries) {
    // Section numbers count from 1 and list indexes from 0, so [menu2] lands in menus[1]. The
    // count alone sets the length: three menus are asked for and two given, so a third record of
    // defaults follows. In the same way [gamePic2] fills pictures[1], and pictures[0] stays at its
    // defaults.
    const Parsed parsed = Parse(
        "[global]\nlinkCount=1\nmenuCount=3\npicCount=2\ngameButtonCount=1\n"
        "tipmsg2=loading\nedgeImage3=4\n"
        "[menu1]\ntitle=Restart\ntype=1\n[menu2]\ntitle=Full screen\ntype=3\nshortCut=70\n"
        "[gamePic2]\nx=1\ny=2\nwidth=3\nheight=4\ninterval=5\ncount=6\n"
        "[gamebutton1]\nx=10\ny=11\ntype=12\nimage=3\ncolor=65280\nshortCut=1\ntitle=Go\nurl=http://u/"
        "\ntips=tip\n");
    ASSERT_EQ(parsed.result, CSettingsReader::Result::kOk);
    const Settings& s = parsed.settings;
    ASSERT_EQ(s.menus.size(), 3u);
    EXPECT_EQ(s.menus[1].title, "Full screen");
    EXPECT_EQ(s.menus[1].shortCut, 70);
    EXPECT_EQ(s.menus[2].title, "");
    EXPECT_EQ(s.menus[2].type, 0);
    ASSERT_EQ(s.pictures.size(), 2u);
    EXPECT_EQ(s.pictures[0].width, 0);
    EXPECT_EQ(s.pictures[1].count, 6);
    ASSERT_EQ(s.gameButtons.size(), 1u);
    const config::GameButtonRecord& button = s.gameButtons[0];
    EXPECT_EQ(button.type, 12);
    EXPECT_EQ(button.image, 3);
    EXPECT_EQ(button.color, 65280);
    EXPECT_EQ(button.title, "Go");
    EXPECT_EQ(button.url, "http://u/");
    EXPECT_EQ(button.tips, "tip");
    // These numbered keys also count from 1: tipmsg2 fills tipmsg[1] and edgeImage3 fills
    // edgeImage[2], while the neighbouring edge entry keeps its default of 9.
    EXPECT_EQ(s.tipmsg[0], "");
    EXPECT_EQ(s.tipmsg[1], "loading");
    EXPECT_EQ(s.edgeImage[2], 4);
    EXPECT_EQ(s.edgeImage[3], 9);
}

TEST(Settings, OverlongTextsAreCutBelowTheirWidthAtACharacterBoundary) {
    const std::string chinese = "\xe6\xb8\xb8";  // three bytes
    std::string title;
    for (int i = 0; i < 11; ++i) {
        title += chinese;  // 33 bytes
    }
    // WithLink closes the spid line, so gameButtonCount still belongs to [global]. The longest
    // lengths kept are 19 bytes for spid and 255 for the button's url; ten characters of the title
    // take 30 bytes and an eleventh would need 33.
    const Parsed parsed =
        Parse(WithLink("spid=" + std::string(25, 's')) + "gameButtonCount=1\n[gamebutton1]\ntitle=" + title +
              "\nurl=" + std::string(300, 'u') + "\n");
    ASSERT_EQ(parsed.result, CSettingsReader::Result::kOk);
    EXPECT_EQ(parsed.settings.spid, std::string(19, 's'));
    EXPECT_EQ(parsed.settings.gameButtons[0].url, std::string(255, 'u'));
    EXPECT_EQ(parsed.settings.gameButtons[0].title.size(), 30u);  // 31 would split the eleventh character

    // A file saved in GBK keeps as many bytes as the field holds.
    std::string gbk;
    // These are 100 two-byte characters, 200 bytes that are not valid UTF-8, so the cut is not
    // moved to a character boundary. The 63 bytes kept are 31 whole characters and the first byte
    // of the next.
    for (int i = 0; i < 100; ++i) {
        gbk += "\xb0\xa1";
    }
    const Parsed legacy = Parse(WithLink("closeMsg=" + gbk));
    ASSERT_EQ(legacy.result, CSettingsReader::Result::kOk);
    EXPECT_EQ(legacy.settings.closeMsg, gbk.substr(0, 63));
}

TEST(Settings, RefusalsOfTheReader) {
    struct Case {
        std::string text;
        CSettingsReader::Result expected;
    };
    // An aesKey of 15, 17, 40 or no characters is refused, whereas a key that is absent falls back
    // on the default. Zero, negative and absent link counts are the same refusal, kNoLinks. Counts
    // may go up to 10000 and fail from 10001; a count past the int range is refused as too large
    // and does not wrap round to a small one.
    const Case cases[] = {
        {WithLink("aesKey=0123456789abcdef"), CSettingsReader::Result::kOk},
        {WithLink("aesKey=0123456789abcde"), CSettingsReader::Result::kBadAesKeyLength},
        {WithLink("aesKey=0123456789abcdef0"), CSettingsReader::Result::kBadAesKeyLength},
        {WithLink("aesKey=" + std::string(40, 'k')), CSettingsReader::Result::kBadAesKeyLength},
        {WithLink("aesKey="), CSettingsReader::Result::kBadAesKeyLength},
        {"[global]\nlinkCount=0\n", CSettingsReader::Result::kNoLinks},
        {"[global]\n", CSettingsReader::Result::kNoLinks},
        {"[global]\nlinkCount=-3\n", CSettingsReader::Result::kNoLinks},
        {"[global]\nlinkCount=1000000000\n", CSettingsReader::Result::kCountTooLarge},
        {WithLink("menuCount=10001"), CSettingsReader::Result::kCountTooLarge},
        {WithLink("picCount=2147483647"), CSettingsReader::Result::kCountTooLarge},
        {WithLink("gameButtonCount=99999999999"), CSettingsReader::Result::kCountTooLarge},
        {WithLink("menuCount=10000"), CSettingsReader::Result::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Parsed parsed = Parse(c.text);
        EXPECT_EQ(parsed.result, c.expected);
        if (c.expected == CSettingsReader::Result::kCountTooLarge) {
            // Refused before any list is filled.
            EXPECT_TRUE(parsed.settings.links.empty());
            EXPECT_TRUE(parsed.settings.menus.empty());
        }
    }
}

// The whole path through a packed executable: messages, byte-order mark, the silent refusal.
TEST(Settings, LoadingFromThePackage) {
    const std::string bom = "\xEF\xBB\xBF";
    // The field loads is the answer expected from LoadSettingsText, and parses the one from
    // ParseSettings, which runs only after a successful load. Each message is written as two parts
    // joined by a bar, in the order shown.
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        bool loads;
        bool parses;
        std::vector<std::string> messages;
    };
    const std::string settings = testing_support::MinimalSettings("title=T");
    // File names inside the package keep their letter case, unlike section and key names, so
    // CG.txt counts as missing. NUL bytes already fail the load, while a bad key length or count
    // fails only in parsing, and a file without links is refused with no message. The UTF-16 text
    // needs its explicit length of 18, two mark bytes and eight characters of two bytes each,
    // because a plain literal would end at the first NUL.
    const Case cases[] = {
        {"plain", {{"config/cg.txt", settings}}, true, true, {}},
        {"with byte-order mark", {{"config/cg.txt", bom + settings}}, true, true, {}},
        {"no settings", {{"config/other.txt", settings}}, false, false, {"启动失败|读取ini文件失败"}},
        {"name in capitals", {{"config/CG.txt", settings}}, false, false, {"启动失败|读取ini文件失败"}},
        {"bad key",
         {{"config/cg.txt", testing_support::MinimalSettings("aesKey=short")}},
         true,
         false,
         {"load fail|len error"}},
        {"no links", {{"config/cg.txt", "[global]\nlinkCount=0\n"}}, true, false, {}},
        {"count no package holds",
         {{"config/cg.txt", "[global]\nlinkCount=1000000000\n"}},
         true,
         false,
         {"启动失败|装载ini文件失败: linkCount=1000000000 in [global] is more records than any package holds "
          "(at most 10000)"}},
        {"saved as UTF-16",
         {{"config/cg.txt", std::string("\xFF\xFE[\0g\0l\0o\0b\0a\0l\0]\0", 18)}},
         false,
         false,
         {"启动失败|装载ini文件失败: config/cg.txt is not UTF-8/ANSI text: it contains NUL bytes (saved as "
          "UTF-16?)"}},
        {"one NUL byte",
         {{"config/cg.txt", settings + std::string(1, '\0')}},
         false,
         false,
         {"启动失败|装载ini文件失败: config/cg.txt is not UTF-8/ANSI text: it contains NUL bytes (saved as "
          "UTF-16?)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        ASSERT_TRUE(testing_support::PackExecutable(dir / "exe", c.files));
        // Each case has its own box, built before the package is opened, so the list compared
        // below also covers messages shown while opening.
        CCapturingMessageBox box;
        config::LauncherConfig config;
        ASSERT_TRUE(config.OpenPackageFile(dir / "exe"));
        ASSERT_EQ(config.LoadSettingsText("config/cg.txt"), c.loads);
        if (c.loads) {
            EXPECT_EQ(config.ParseSettings(), c.parses);
        }
        EXPECT_EQ(box.Messages(), c.messages);
        if (c.parses) {
            EXPECT_EQ(config.GetSettings().title, "T");
            EXPECT_STREQ(config.GetString("GLOBAL", "TITLE", "none"), "T");
            EXPECT_STREQ(config.GetString("global", "absent", "none"), "none");
            EXPECT_EQ(config.GetInt("global", "linkCount", -1), 1);
            EXPECT_EQ(config.GetInt("nosection", "linkCount", -1), -1);
        }
    }
}
