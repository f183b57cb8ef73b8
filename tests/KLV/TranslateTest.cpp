/*
 * Checks dictionary lookup, marker expansion and argument formatting against small language files
 * built for each test. DIC.INI gives the language id, and that id leads to a description, which
 * names the folder, and a code, which is the file extension; the matching files are merged into
 * one process-wide dictionary that Translate reads. Because the dictionary and the profile cache
 * outlive a test, files are written first and both are cleared afterwards. The last test leaves
 * the fixture aside and loads the dictionaries shipped with the program.
 */
#include "KLV/Translate.h"

#include "TempFolder.h"
#include "TestPaths.h"
#include "platform/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using trv::test::WriteFileBytes;

// A program folder of its own with an English and a Spanish dictionary.
class TranslateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The ids are uneven on purpose: 3 has a code but no description, and 4 a description but
        // no code. The failure and listing tests rely on both gaps.
        WriteFileBytes(languages_ / "DIC.INI", "[Selected]\nLanguage=2\n"
                                               "[Languages]\n1=ENG\n2=ESP\n3=XXX\n"
                                               "[Descriptions]\n1=English\n2=Español\n4=Nowhere\n");
        WriteFileBytes(
            languages_ / "English" / "Trevantor.eng",
            "[Strings]\nOpen=Open\nOrders=Orders\nCustomers=Customers\nOnlyEnglish=Only\n");
        // The upper-case extension and the lower-case one of Extra.esp both belong to code ESP. Of
        // the two Orders entries the first one counts, and Loop refers to itself to test that
        // expansion ends.
        WriteFileBytes(languages_ / "Español" / "Trevantor.ESP",
                       "[Strings]\n"
                       "Open=Abrir\n"
                       "Orders=Pedidos\n"
                       "Orders=Duplicate ignored\n"
                       "Customers=Clientes\n"
                       "Km/h=Km/hora\n"
                       "OrdersCaption=#TRANSLATE(Orders)# (#\xC2\xBF#UNIT(WEIGHT,Kg)#?#)\n"
                       "CustomersCaption=Clientes #TRANSDIFF(Customers)#\n"
                       "OrdersNote=Pedidos #TRANSDIFF(Orders)#\n"
                       "Loop=x #TRANSLATE(Loop)#\n"
                       "Lines=one\\ntwo\\tthree\n"
                       "Quoted=\" spaced \"\n"
                       "FormatNotFound=Falta %s en la sección %s de %s\n"
                       "OrderCount=%d pedidos, %.1f kg\n"
                       "ID_FILE_OPEN=Abrir plan\\nAbre un plan guardado\n");
        // A second file of the same language, written by the Windows program.
        WriteFileBytes(languages_ / "Español" / "Extra.esp", "[Strings]\nYear=A\xF1o\nAsk=\xBF"
                                                             "Seguro?\n");
        // Maps symbol names to numbers, one in hexadecimal and one in decimal. 0xE101 is 57601,
        // the id the resource tests ask for.
        WriteFileBytes(languages_ / "resource.hm", "#define ID_FILE_OPEN 0xE101 // open a plan\n"
                                                   "#define ID_PLAY        32781\n");
        // Comes after the files are written, so nothing cached from an earlier test hides them.
        trv::ClearProfileCache();
        trv::ResetDictionary();
        // Has to follow ResetDictionary, which switches the stripping off again.
        EnableAcceleratorStripping();
    }

    void TearDown() override
    {
        trv::ResetDictionary();
        trv::ClearProfileCache();
    }

    trv::test::ProgramFolder root_{"trv_translate"};
    // Built from root_, so it must stay declared after it: members are initialised in declaration
    // order.
    const fs::path languages_ = root_.Path() / "Languages";
};

} // namespace

TEST_F(TranslateTest, KeysMarkersAndAccelerators)
{
    struct Case
    {
        const char* key;
        const char* text;
    };
    // For "&Open..." the lookup ignores the ampersand and the dots, finds Abrir and puts the dots
    // back; leading blanks and a final colon survive in the same way. An unknown key comes back as
    // its own text, and so does OnlyEnglish, since only the selected language is loaded.
    // UNIT(SPEED,Km/h) has no unit set yet, so its default is used and itself translated to
    // Km/hora. Year and Ask come from the file with single-byte accents and must arrive as UTF-8.
    const Case cases[] = {
        {"", ""},
        {"Open", "Abrir"},
        {"&Open...", "Abrir..."},
        {"  Orders:", "  Pedidos:"},
        {"Missing key!", "Missing key!"},
        {"&Save", "Save"},
        {"Save && Exit", "Save && Exit"},
        {"...", "..."},
        {"Speed (#\xC2\xBF#UNIT(SPEED,Km/h)#?#)", "Speed (Km/hora)"},
        {"Total #TRANSLATE(Orders)#", "Total Pedidos"},
        {"OrdersCaption", "Pedidos (Kg)"},
        {"Lines", "one\ntwo\tthree"},
        {"Quoted", " spaced "},
        {"Year", "Año"},
        {"Ask", "¿Seguro?"},
        {"OnlyEnglish", "OnlyEnglish"},
    };
    for (const Case& item : cases)
        EXPECT_EQ(Translate(item.key), item.text) << item.key;

    // A unit name that has been set wins over the default written in the marker.
    SetUnitName("SPEED", "mph");
    EXPECT_EQ(Translate("Speed (#\xC2\xBF#UNIT(SPEED,Km/h)#?#)"), "Speed (mph)");
    // Sets the whole list at once: the second place is the weight, and the empty speed clears
    // "mph". A marker without a default then shows the unit's key, SPEED.
    SetUnitNames("", "t", "", "", "", "", "", "", "", "");
    EXPECT_EQ(Translate("Speed (#\xC2\xBF#UNIT(SPEED)#?#)"), "Speed (SPEED)");
    EXPECT_EQ(Translate("OrdersCaption"), "Pedidos (t)");
    // A text that leads back to itself ends instead of recursing forever.
    EXPECT_EQ(Translate("Loop").substr(0, 2), "x ");
}

TEST_F(TranslateTest, AcceleratorsStayUntilStrippingIsEnabled)
{
    // Undoes the switch made in SetUp, so the first lookup keeps its ampersand.
    trv::ResetDictionary();
    EXPECT_EQ(Translate("&Open..."), "&Abrir...");
    EnableAcceleratorStripping();
    // A single ampersand is dropped and a pair inside the text stays as a pair. At the very end
    // the last ampersand goes even when it belongs to a pair: "a&&" becomes "a&".
    const std::pair<const char*, const char*> cases[] = {
        {"&Save", "Save"}, {"Save && Exit", "Save && Exit"},
        {"a&&", "a&"},     {"&&x&y", "&&xy"},
        {"&", ""},         {"", ""},
    };
    for (const auto& [text, stripped] : cases) {
        // The function edits its argument in place, so it needs a copy.
        std::string value = text;
        StripMenuAccelerators(value);
        EXPECT_EQ(value, stripped) << text;
    }
}

TEST_F(TranslateTest, OverridesFeedTheDifferenceMarker)
{
    // Nothing has been replaced yet, so the difference marker expands to nothing and the blank
    // before it is trimmed.
    EXPECT_EQ(Translate("CustomersCaption"), "Clientes");
    WriteFileBytes(root_.Path() / "Params.ini",
                   "[Captions 2]\nCustomers=Tiendas\nOrders=\nNewKey=Nuevo\n");
    OverrideTranslations(root_.File("Params.ini"), "Captions 2");
    EXPECT_EQ(Translate("Customers"), "Tiendas");
    // The marker now adds the new text in parentheses, because it differs from the dictionary's
    // Clientes.
    EXPECT_EQ(Translate("CustomersCaption"), "Clientes (Tiendas)");
    EXPECT_EQ(GetReplacedTranslation("Customers"), "Clientes");
    // An empty override keeps the text but records it: the note compares it with itself.
    EXPECT_EQ(Translate("Orders"), "Pedidos");
    EXPECT_EQ(Translate("OrdersNote"), "Pedidos");
    EXPECT_EQ(Translate("NewKey"), "Nuevo");
    // The key had no earlier text, so the override itself is recorded as the replaced one.
    EXPECT_EQ(GetReplacedTranslation("NewKey"), "Nuevo");
    SetTranslation("Customers", "Comercios");
    // A second change still compares with the first text, Clientes, and not with the Tiendas that
    // it replaced.
    EXPECT_EQ(Translate("CustomersCaption"), "Clientes (Comercios)");
}

TEST_F(TranslateTest, ResourceSymbolsAreStoredUnderTheirIds)
{
    // Loading moves the entry from the symbol name to its number, so the name is no longer a key
    // and comes back unchanged.
    EXPECT_EQ(Translate("ID_FILE_OPEN"), "ID_FILE_OPEN");
    // The entry has two lines: the prompt is the first one, and the resource string and the tool
    // tip are the second.
    EXPECT_EQ(TranslateResourcePrompt(57601), "Abrir plan");
    EXPECT_EQ(TranslateResourceString(57601), "Abre un plan guardado");
    std::string tip;
    EXPECT_TRUE(TranslateToolTip(57601, tip));
    EXPECT_EQ(tip, "Abre un plan guardado");
    // An id without an entry gives empty text, and the tool tip call reports it by returning
    // false.
    EXPECT_EQ(TranslateResourcePrompt(1), "");
    EXPECT_FALSE(TranslateToolTip(1, tip));
    EXPECT_EQ(GetFirstLine("a\nb\nc"), "a");
    // The second line ends at the next line break, so "c" is left out. A text of one line has an
    // empty second line.
    EXPECT_EQ(GetSecondLine("a\nb\nc"), "b");
    EXPECT_EQ(GetSecondLine("a\nb"), "b");
    EXPECT_EQ(GetSecondLine("a"), "");
}

TEST_F(TranslateTest, FormatsCheckTheirArguments)
{
    EXPECT_EQ(TranslateFormat("FormatNotFound", "TYPE", "ORDERS_FORMAT", "Data.ini"),
              "Falta TYPE en la sección ORDERS_FORMAT de Data.ini");
    // 12.25 lies exactly halfway in binary, and the tie goes to the even digit: 12.2, not 12.3.
    EXPECT_EQ(TranslateFormat("OrderCount", 3, 12.25), "3 pedidos, 12.2 kg");
    // Numbers may stand in for one another: an unsigned fits %d, and an int is converted for %f.
    // Text for a number, or a number for %s, is refused below.
    EXPECT_EQ(TranslateFormat("OrderCount", 3u, 4), "3 pedidos, 4.0 kg");
    // A dictionary text that does not fit the arguments gives nothing, never a crash.
    EXPECT_EQ(TranslateFormat("OrderCount", "three", 1.0), "");
    EXPECT_EQ(TranslateFormat("OrderCount", 3), "");
    EXPECT_EQ(TranslateFormat("FormatNotFound", 1, 2, 3), "");
    // The key is not in the dictionary, so it serves as the format itself. %5s pads "ab" to five
    // places, %03x turns 255 into 0ff, and %*d takes its width 4 from the arguments before
    // printing 9.
    EXPECT_EQ(TranslateFormat("100%% of %5s|%-3d|%03x|%*d", "ab", 7, 255u, 4, 9),
              "100% of    ab|7  |0ff|   9");
    // In printf %n writes through a pointer argument; here it gives empty text.
    EXPECT_EQ(TranslateFormat("%n"), "");
}

TEST_F(TranslateTest, LanguagesSwitchAndReload)
{
    EXPECT_EQ(GetSelectedLanguageId(), 2);
    std::vector<std::string> descriptions;
    EXPECT_EQ(GetLanguageDescriptions(descriptions), "Español");
    // The list follows the ids and needs only a description: 4 is included without a code, while 3
    // has no description and is left out.
    EXPECT_EQ(descriptions, (std::vector<std::string>{"English", "Español", "Nowhere"}));
    EXPECT_EQ(GetLanguageFromDescription("English"), "1");
    EXPECT_EQ(GetLanguageFromDescription("english"), "");

    EXPECT_EQ(Translate("Open"), "Abrir");
    // True also stores the choice in DIC.INI, which the profile read below confirms.
    EXPECT_TRUE(SelectLanguage(true, "1"));
    EXPECT_EQ(Translate("Open"), "Open");
    EXPECT_EQ(Translate("OnlyEnglish"), "Only");
    EXPECT_EQ(trv::GetProfileString("Selected", "Language", "", (languages_ / "DIC.INI").string()),
              "1");
    EXPECT_EQ(GetSelectedLanguageId(), 1);

    // Selecting the same language again reads the files again.
    WriteFileBytes(languages_ / "English" / "Trevantor.eng", "[Strings]\nOpen=Open file\n");
    EXPECT_TRUE(SelectLanguage(true, "1"));
    EXPECT_EQ(Translate("Open"), "Open file");

    // Not stored: this session only.
    EXPECT_TRUE(SelectLanguage(false, "2"));
    EXPECT_EQ(Translate("Open"), "Abrir");
    // The id comes from the stored setting and not from the language in use: the session is
    // Spanish while 1 stays stored.
    EXPECT_EQ(GetSelectedLanguageId(), 1);
}

TEST_F(TranslateTest, MissingCatalogueOrFiles)
{
    // A language without an extension fails and traces; one without files loads nothing.
    EXPECT_FALSE(SelectLanguage(false, "4"));
    EXPECT_TRUE(SelectLanguage(false, "3"));

    fs::remove(languages_ / "DIC.INI");
    // Without this the cached contents of the deleted file could still answer.
    trv::ClearProfileCache();
    trv::ResetDictionary();
    // The working directory belongs to the whole process, so it is saved here and restored at the
    // end. The checks in between are EXPECTs because a failed ASSERT would return before the
    // restore.
    const fs::path current = fs::current_path();
    fs::current_path(root_.Path()); // no catalogue in "./" either
    EXPECT_FALSE(LoadDictionary(true));
    EXPECT_EQ(Translate("Open"), "Open");
    std::string folder, language, description;
    EXPECT_FALSE(GetLanguageSettings(folder, language, description));
    // The call fails but still fills in the fallback folder it tried.
    EXPECT_EQ(folder, "./");
    fs::current_path(current);
}

TEST_F(TranslateTest, LargeDictionaryLoads)
{
    std::string content = "[Strings]\n";
    for (int index = 0; index < 6000; ++index)
        content += "GeneratedKey" + std::to_string(index) + "=Generated text number " +
                   std::to_string(index) + " with a little padding\n";
    content += "LongText=" + std::string(40000, 'x') + "\n";
    // Guards the test itself: if the generated text shrank, the load would no longer prove
    // anything about size. A four-digit entry takes 66 bytes, so 6000 of them are well above the
    // limit.
    ASSERT_GT(content.size(), 200000u);
    WriteFileBytes(languages_ / "Español" / "Big.esp", content);
    EXPECT_TRUE(LoadDictionary(true));
    EXPECT_EQ(Translate("GeneratedKey0"), "Generated text number 0 with a little padding");
    EXPECT_EQ(Translate("GeneratedKey5999"), "Generated text number 5999 with a little padding");
    EXPECT_EQ(Translate("LongText").size(), 40000u);
    // The big file is merged with the others of its language and does not replace them.
    EXPECT_EQ(Translate("Open"), "Abrir");
}

TEST(TranslateBundled, ShippedDictionariesLoad)
{
    // The program folder the build fills from res/.
    ::setenv("TREVANTOR_HOME", trv::test::ProgramDir().c_str(), 1);
    // This test has no fixture, so it clears the cached state itself after pointing the program
    // folder elsewhere.
    trv::ClearProfileCache();
    trv::ResetDictionary();
    std::string folder, language, description;
    ASSERT_TRUE(GetLanguageSettings(folder, language, description));
    EXPECT_TRUE(LoadDictionary(true));
    EXPECT_EQ(Translate("ButtonOK"), "OK");
    // False keeps the choice out of the stored settings, so the shipped DIC.INI is left as built.
    EXPECT_TRUE(SelectLanguage(false, "2"));
    EXPECT_EQ(Translate("ButtonCancel"), "Cancelar");
    // Asks only for a result that is not empty, which is enough: a shipped text whose placeholders
    // do not fit three strings would give nothing.
    EXPECT_NE(TranslateFormat("FormatNotFound", "TYPE", "X_FORMAT", "Data.ini"), "");
    trv::ResetDictionary();
}
