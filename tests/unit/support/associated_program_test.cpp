/*
 * Checks find_associated_program against registry keys that each test writes through a fixture.
 * The lookup goes from a path's extension to a type name, from there to a verb under the type's
 * shell key, and from the verb's command text to the program. The tests vary one stage at a time,
 * leaving pieces out, giving them odd text or storing them with the wrong type. Where the fixture
 * can count, they also compare how many keys were opened and closed, so a lookup that leaves a key
 * open fails even when its result is right.
 */
#include "registry_fixture.h"

#include "support/associated_program.h"
#include "support/com_error.h"

#include <gtest/gtest.h>

#include <cwctype>

namespace {

using zembra_test::dword_bytes;
using zembra_test::utf16le;
using zeph::find_associated_program;

// Makes wide text printable in failure messages. Characters outside ASCII become '?', so the
// output is for reading only and is not used in comparisons.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

class AssociatedProgram : public ::testing::Test {
protected:
    // The names carry the fixture's unique part to keep them apart from other registrations. The
    // document path ends in the same extension, which is what leads the lookup to these keys.
    void SetUp() override
    {
        fixture = zembra_test::make_registry_fixture();
        extension = L".zembratest" + fixture->unique();
        type_name = L"ZembraTest." + fixture->unique() + L".Type";
        document = L"C:\\Docs\\page" + extension;
    }

    // The empty value name addresses the key's default value, the one the lookup reads at each
    // stage. The type can be changed to store the same text as REG_EXPAND_SZ.
    void set_text(const std::wstring& path, const std::wstring& text, DWORD type = REG_SZ)
    {
        fixture->set_raw(path, L"", type, utf16le(text));
    }

    // Extension → type name → shell\<verb>\command with the given command.
    void register_command(const std::wstring& command, const std::wstring& verb = L"open")
    {
        set_text(extension, type_name);
        set_text(type_name + L"\\shell\\" + verb + L"\\command", command);
    }

    // Every key the lookup opened is closed again.
    void expect_all_closed(unsigned long opens_before, unsigned long closes_before)
    {
        // A fixture that cannot count leaves nothing to compare, so the check is skipped there and
        // the result checks stand alone.
        if (!fixture->can_count())
            return;
        EXPECT_EQ(fixture->opens() - opens_before, fixture->closes() - closes_before);
    }

    std::unique_ptr<zembra_test::registry_fixture> fixture;
    std::wstring extension;
    std::wstring type_name;
    std::wstring document;
};

TEST_F(AssociatedProgram, TakesTheProgramFromTheCommandLine)
{
    // A quoted command gives the text between its quotes, or nothing if the closing quote is
    // missing. The unquoted drive-letter rows are cut at the last space: "viewer.exe /a -b" keeps
    // "/a", and "C:\Program Files\App\app.exe" without arguments gives "C:\Program". The row
    // "/usr/bin/app --new-window %U" is cut at its first space instead. A space before the opening
    // quote makes the command count as unquoted, and the cut at that space leaves nothing.
    const struct {
        std::wstring command;
        std::wstring expected;
    } cases[] = {
        {L"\"C:\\Apps\\Web\\browser.exe\" -new", L"C:\\Apps\\Web\\browser.exe"},
        {L"\"C:\\Program Files\\Web\\browser.exe\"", L"C:\\Program Files\\Web\\browser.exe"},
        {L"C:\\Apps\\viewer.exe /dde", L"C:\\Apps\\viewer.exe"},
        {L"C:\\Apps\\viewer.exe /a -b", L"C:\\Apps\\viewer.exe /a"},
        {L"C:\\Program Files\\App\\app.exe %1", L"C:\\Program Files\\App\\app.exe"},
        {L"C:\\Program Files\\App\\app.exe", L"C:\\Program"},
        {L"C:\\Apps\\app.exe", L"C:\\Apps\\app.exe"},
        {L"\"C:\\Apps\\app.exe", L""},
        {L"\"\"", L""},
        {L"", L""},
        {L" \"C:\\Apps\\app.exe\"", L""},
        {L"\"/usr/bin/firefox-esr\" %u", L"/usr/bin/firefox-esr"},
        {L"/usr/bin/app --new-window %U", L"/usr/bin/app"},
        {L"\"C:\\A B\\x.exe\" \"%1\"", L"C:\\A B\\x.exe"},
    };
    for (const auto& c : cases) {
        register_command(c.command);
        // Read after the registration and right before the lookup, so that the differences cover
        // the lookup alone.
        const unsigned long opens = fixture->opens(), closes = fixture->closes();
        EXPECT_EQ(find_associated_program(document.c_str()), c.expected) << "command: " << narrow(c.command);
        expect_all_closed(opens, closes);
    }
}

TEST_F(AssociatedProgram, CommandStartingTheFileItselfGivesThePath)
{
    // The program part of this command is just %1, which stands for the document, so the lookup
    // returns the path it was given.
    register_command(L"\"%1\" --flag %*");
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {document, document},
        {L"D:/other/name" + extension, L"D:/other/name" + extension},
        {extension, L"%1"}, // a bare extension starts with a dot: the text itself
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_associated_program(c.path.c_str()), c.expected) << narrow(c.path);
    // With the extension's own letters in another case the key still matches.
    std::wstring upper = document;
    for (auto& ch : upper)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    // The result repeats the caller's spelling in capitals, not the spelling under which the
    // extension was registered.
    EXPECT_EQ(find_associated_program(upper.c_str()), upper);
}

TEST_F(AssociatedProgram, WithoutAnExtensionNoKeyIsOpened)
{
    // A working command is registered first, so an empty result cannot come from a missing
    // registration.
    register_command(L"C:\\Apps\\app.exe %1");
    // The dot here belongs to a folder, not to the file name. Both kinds of separator must end the
    // search for an extension, or the registered key would be found.
    const std::wstring folder_with_dot = L"C:\\my" + extension + L"\\file";
    const std::wstring slash_folder = L"C:/my" + extension + L"/file";
    const wchar_t* cases[] = {nullptr, L"C:\\Docs\\readme", folder_with_dot.c_str(), slash_folder.c_str(), L""};
    for (const wchar_t* path : cases) {
        // An empty result looks the same whether the lookup found nothing or never began; the
        // unchanged counts tell the two apart.
        const unsigned long opens = fixture->opens();
        const unsigned long root_closes = fixture->can_count_root_closes() ? fixture->root_closes() : 0;
        EXPECT_EQ(find_associated_program(path), L"");
        if (fixture->can_count()) {
            EXPECT_EQ(fixture->opens(), opens);
        }
        if (fixture->can_count_root_closes()) {
            EXPECT_EQ(fixture->root_closes(), root_closes);
        }
    }
}

// The steps build on each other, each adding one more piece of the chain, so their order matters.
// The last step completes the chain and shows that the earlier empty results came from the missing
// pieces.
TEST_F(AssociatedProgram, UnregisteredPiecesGiveTheEmptyResult)
{
    // The extension itself is not registered.
    EXPECT_EQ(find_associated_program(document.c_str()), L"");

    // Registered, but its type has no shell key; the extension's own shell
    // key is not tried instead.
    set_text(extension, type_name);
    set_text(extension + L"\\shell\\open\\command", L"C:\\Apps\\ext.exe");
    fixture->create_key(type_name);
    EXPECT_EQ(find_associated_program(document.c_str()), L"");

    // A shell key without the verb's command key.
    fixture->create_key(type_name + L"\\shell\\open");
    EXPECT_EQ(find_associated_program(document.c_str()), L"");

    // A command key without a default value.
    fixture->set_raw(type_name + L"\\shell\\open\\command", L"Other", REG_SZ, utf16le(L"C:\\x.exe"));
    EXPECT_EQ(find_associated_program(document.c_str()), L"");

    // And once the value is there, the program.
    set_text(type_name + L"\\shell\\open\\command", L"C:\\Apps\\type.exe %1");
    EXPECT_EQ(find_associated_program(document.c_str()), L"C:\\Apps\\type.exe");
}

TEST_F(AssociatedProgram, ExtensionIsTheTypeNameWhenItNamesNone)
{
    // Both places hold a command with a different program, so the result tells which key was
    // followed.
    set_text(extension + L"\\shell\\open\\command", L"C:\\Apps\\own.exe %1");
    set_text(type_name + L"\\shell\\open\\command", L"C:\\Apps\\type.exe %1");

    fixture->create_key(extension); // no default value at all
    EXPECT_EQ(find_associated_program(document.c_str()), L"C:\\Apps\\own.exe");

    set_text(extension, L""); // an empty one
    EXPECT_EQ(find_associated_program(document.c_str()), L"C:\\Apps\\own.exe");

    set_text(extension, type_name);
    EXPECT_EQ(find_associated_program(document.c_str()), L"C:\\Apps\\type.exe");
}

TEST_F(AssociatedProgram, ChoosesTheVerb)
{
    set_text(extension, type_name);
    const std::wstring shell = type_name + L"\\shell";
    set_text(shell + L"\\open\\command", L"C:\\Apps\\open.exe %1");
    set_text(shell + L"\\print\\command", L"C:\\Apps\\print.exe %1");
    set_text(shell + L"\\edit\\command", L"C:\\Apps\\edit.exe %1");
    fixture->create_key(shell + L"\\nocommand");

    // An absent shell default and an empty one are separate rows because they are separate states
    // in the registry, though both lead to open. A default list is cut at its first comma and used
    // exactly as written: " print,open" asks for a verb " print", which does not exist, and the
    // lookup does not go on to open. A given verb replaces the default even when it is empty.
    const struct {
        const wchar_t* label;
        bool shell_default_set;
        std::wstring shell_default;
        const wchar_t* verb;
        std::wstring expected;
    } cases[] = {
        {L"default list picks its first", true, L"print,open", nullptr, L"C:\\Apps\\print.exe"},
        {L"single default verb", true, L"edit", nullptr, L"C:\\Apps\\edit.exe"},
        {L"absent default: open", false, L"", nullptr, L"C:\\Apps\\open.exe"},
        {L"empty default: open", true, L"", nullptr, L"C:\\Apps\\open.exe"},
        {L"no trimming", true, L" print,open", nullptr, L""},
        {L"leading comma: empty verb", true, L",print", nullptr, L""},
        {L"named verb without command", true, L"nocommand,open", nullptr, L""},
        {L"unregistered default verb", true, L"play", nullptr, L""},
        {L"given verb wins", true, L"print", L"edit", L"C:\\Apps\\edit.exe"},
        {L"given verb open", true, L"print", L"open", L"C:\\Apps\\open.exe"},
        {L"given verb other case", true, L"print", L"EDIT", L"C:\\Apps\\edit.exe"},
        {L"given empty verb used as is", true, L"print", L"", L""},
        {L"given unknown verb", false, L"", L"play", L""},
    };
    for (const auto& c : cases) {
        // The shell key keeps its value from the row before, so a row without a default has to
        // delete it; otherwise "edit" would still be in force for the absent case.
        if (c.shell_default_set)
            set_text(shell, c.shell_default);
        else
            fixture->delete_value(shell, L"");
        const unsigned long opens = fixture->opens(), closes = fixture->closes();
        const std::wstring label = c.label;
        EXPECT_EQ(find_associated_program(document.c_str(), c.verb), c.expected) << narrow(label);
        expect_all_closed(opens, closes);
    }
}

TEST_F(AssociatedProgram, GivenVerbLeavesTheShellDefaultUnread)
{
    set_text(extension, type_name);
    set_text(type_name + L"\\shell\\open\\command", L"C:\\Apps\\open.exe");
    // Reading this default would throw.
    fixture->set_raw(type_name + L"\\shell", L"", REG_DWORD, dword_bytes(1));
    EXPECT_EQ(find_associated_program(document.c_str(), L"open"), L"C:\\Apps\\open.exe");
    // The same keys without a given verb do throw, which proves that the unreadable default was in
    // place for the lookup above.
    EXPECT_THROW(find_associated_program(document.c_str()), com::com_error);
}

TEST_F(AssociatedProgram, ExpandableCommandStaysUnexpanded)
{
    set_text(extension, type_name);
    // REG_EXPAND_SZ is accepted as text like REG_SZ, but the variable between the percent signs
    // comes back as it is stored.
    set_text(type_name + L"\\shell\\open\\command", L"\"%ProgramFiles%\\App\\app.exe\" \"%1\"", REG_EXPAND_SZ);
    EXPECT_EQ(find_associated_program(document.c_str()), L"%ProgramFiles%\\App\\app.exe");
}

TEST_F(AssociatedProgram, UnreadableValueThrowsAndClosesEveryKey)
{
    const HRESULT invalid_datatype = static_cast<HRESULT>(0x8007070C);
    const std::wstring shell = type_name + L"\\shell";
    const std::wstring command = shell + L"\\open\\command";
    // Each row spoils one stage of the lookup. The multi-string is built with an explicit length
    // of 2, as the null inside it would otherwise end the text after "a".
    const struct {
        const wchar_t* label;
        std::wstring key;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {L"extension default is a DWORD", extension, REG_DWORD, dword_bytes(42)},
        {L"shell default is binary", shell, REG_BINARY, {1, 2, 3}},
        {L"command is a multi-string", command, REG_MULTI_SZ, utf16le(std::wstring(L"a\0", 2))},
    };
    for (const auto& c : cases) {
        // Builds a complete chain and clears the shell default, so that the value spoiled next is
        // the only thing that can make the lookup throw.
        register_command(L"C:\\Apps\\app.exe %1");
        fixture->delete_value(shell, L"");
        fixture->set_raw(c.key, L"", c.type, c.data);
        const unsigned long opens = fixture->opens(), closes = fixture->closes();
        const std::wstring label = c.label;
        // Written out instead of using EXPECT_THROW because the code inside the exception is
        // checked too.
        try {
            const std::wstring result = find_associated_program(document.c_str());
            ADD_FAILURE() << narrow(label) << ": gave " << narrow(result) << " instead of throwing";
        } catch (const com::com_error& e) {
            EXPECT_EQ(e.code(), invalid_datatype) << narrow(label);
        }
        if (fixture->can_count()) {
            // Without this check, a lookup that threw before opening a key would pass the next
            // comparison with 0 equal to 0.
            EXPECT_GT(fixture->opens(), opens) << narrow(label);
            EXPECT_EQ(fixture->opens() - opens, fixture->closes() - closes) << narrow(label);
        }
        // Put the key back as text for the next row.
        fixture->set_raw(c.key, L"", REG_SZ, utf16le(c.key == extension ? type_name : L""));
        // For the shell row the line above has just written an empty default; deleting it leaves
        // the key without one, as before.
        fixture->delete_value(shell, L"");
    }
}

} // namespace
