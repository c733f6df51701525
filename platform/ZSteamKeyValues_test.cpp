/*
 * Feeds byte buffers to SourceModPathFromRegistryVdf and checks the text, or the lack of one, that
 * comes back. Two tables drive one parameterized test body: the first mixes readable paths with
 * well-formed files that give none, the second holds input that must fail to parse. InSteam
 * supplies the five enclosing sections where a case is only about the pairs inside. A separate
 * test at the end calls ParseKeyValues directly, for the shape of the tree and the error text.
 */
#include "platform/ZSteamKeyValues.h"

#include <gtest/gtest.h>

namespace {

// The symbols that hold in these tests; $WIN32 and $X360, which the cases also use, are absent and
// so false.
const QStringList KLinux{QStringLiteral("$LINUX"), QStringLiteral("$POSIX")};

// Wraps the pairs of the Steam section in the path Steam writes.
QByteArray InSteam(const char* Pairs) {
  // The newline after Pairs matters: the "comments" case ends in a // comment, which would
  // otherwise swallow the brace that closes Steam. The first literal is made a QByteArray because
  // two char pointers cannot be added.
  return QByteArray(
             "\"Registry\"\n{\n\t\"HKCU\"\n\t{\n\t\t\"Software\"\n\t\t{\n\t\t\t\"Valve\"\n") +
         "\t\t\t{\n\t\t\t\t\"Steam\"\n\t\t\t\t{\n" + Pairs +
         "\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n";
}

struct TZVdfCase {
  const char* Name;
  QByteArray Bytes;
  // An empty string is not the same as nullptr: it expects an answer that holds empty text.
  const char* Expected;  // UTF-8; nullptr: no answer
};

// The answer as text, "(none)" when there is none.
QString Answer(const std::optional<QString>& Path) {
  return Path ? *Path : QStringLiteral("(none)");
}

class SourceModPath : public ::testing::TestWithParam<TZVdfCase> {};

TEST_P(SourceModPath, IsReadFromRegistryHkcuOnly) {
  const TZVdfCase& Case = GetParam();
  EXPECT_EQ(Answer(SourceModPathFromRegistryVdf(Case.Bytes, KLinux)),
            Case.Expected ? QString::fromUtf8(Case.Expected) : QStringLiteral("(none)"))
      << Case.Name;
}

// Where the path key is repeated, its values differ, so the result shows which pair survived. In
// grouped_and_negated_conditions, !($LINUX||$WIN32) is !(true||false), so /a is dropped;
// ($X360||$POSIX)&&!$WIN32 is (false||true)&&true, so /b stays. A dropped pair must not count as
// the first of equal keys, or it would hide the later one.
const TZVdfCase KValid[] = {
    {"tabs_and_keys_around",
     InSteam("\"language\"\t\t\"french\"\n\"SourceModInstallPath\"\t\t\"/s/mods\"\n\"X\"\t\"1\""),
     "/s/mods"},
    {"crlf", InSteam("\"SourceModInstallPath\"\t\t\"/s/mods\"").replace("\n", "\r\n"), "/s/mods"},
    {"letter_case",
     "\"REGISTRY\" { \"hkcu\" { \"software\" { \"VALVE\" { \"steam\" { "
     "\"sourcemodinstallpath\" \"/lower\" } } } } }",
     "/lower"},
    {"hklm_first",
     "\"Registry\" { \"HKLM\" { \"Software\" { \"Valve\" { \"Steam\" { "
     "\"SourceModInstallPath\" \"/machine\" } } } }\n"
     "\"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" { \"SourceModInstallPath\" \"/user\" } } } } "
     "}",
     "/user"},
    {"escapes_resolved", InSteam(R"("SourceModInstallPath" "C:\\Steam\\a \"b\"\tc")"),
     "C:\\Steam\\a \"b\"\tc"},
    {"unknown_escape_kept", InSteam(R"("SourceModInstallPath" "C:\Steam")"), "C:\\Steam"},
    {"comments", InSteam("// set by Steam\n\"SourceModInstallPath\" \"/c\" // trailing\n// \"x\""),
     "/c"},
    {"false_condition_drops_the_first",
     InSteam(
         "\"SourceModInstallPath\" \"/win\" [$WIN32]\n\"SourceModInstallPath\" \"/lin\" [$LINUX]"),
     "/lin"},
    {"negated_and_alternative_conditions",
     InSteam("\"SourceModInstallPath\" \"/a\" [!$LINUX]\n"
             "\"SourceModInstallPath\" \"/b\" [$X360||$POSIX]"),
     "/b"},
    {"condition_in_parentheses",
     InSteam("\"SourceModInstallPath\" \"/win\" [($WIN32)]\n"
             "\"SourceModInstallPath\" \"/lin\" [($LINUX)]"),
     "/lin"},
    {"grouped_and_negated_conditions",
     InSteam("\"SourceModInstallPath\" \"/a\" [!($LINUX||$WIN32)]\n"
             "\"SourceModInstallPath\" \"/b\" [ ( $X360 || $POSIX ) && !$WIN32 ]"),
     "/b"},
    {"malformed_condition_does_not_hold",
     InSteam(
         "\"SourceModInstallPath\" \"/a\" [($LINUX]\n\"SourceModInstallPath\" \"/b\" [$LINUX||]\n"
         "\"SourceModInstallPath\" \"/c\" [$LINUX $POSIX]\n"
         "\"SourceModInstallPath\" \"/d\" [(((($LINUX))))]"),
     "/d"},
    {"condition_after_key_of_section",
     "\"Registry\" [$WIN32] { \"HKCU\" { } }\n\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" "
     "{ \"Steam\" { \"SourceModInstallPath\" \"/kept\" } } } } }",
     "/kept"},
    {"first_of_equal_keys_wins",
     InSteam("\"SourceModInstallPath\" \"/first\"\n\"SOURCEMODINSTALLPATH\" \"/second\""),
     "/first"},
    {"bare_tokens",
     "Registry { HKCU { Software { Valve { Steam { SourceModInstallPath /bare } } } } }", "/bare"},
    {"bom_and_utf8", "\xEF\xBB\xBF" + InSteam("\"SourceModInstallPath\" \"/home/zo\xC3\xA9\""),
     "/home/zo\xC3\xA9"},
    {"multi_line_value", InSteam("\"SourceModInstallPath\" \"/a\nb\""), "/a\nb"},
    {"no_value_is_empty_text", InSteam("\"language\" \"french\""), ""},
    {"empty_value", InSteam("\"SourceModInstallPath\" \"\""), ""},
    // Missing or mistyped key: the lookup fails.
    {"value_is_a_section", InSteam("\"SourceModInstallPath\" { \"a\" \"b\" }"), nullptr},
    {"no_valve_key",
     "\"Registry\" { \"HKCU\" { \"Software\" { \"Other\" { \"Steam\" { "
     "\"SourceModInstallPath\" \"/x\" } } } } }",
     nullptr},
    {"only_hklm",
     "\"Registry\" { \"HKLM\" { \"Software\" { \"Valve\" { \"Steam\" { "
     "\"SourceModInstallPath\" \"/x\" } } } } }",
     nullptr},
    {"first_steam_is_a_value",
     "\"Registry\" { \"HKCU\" { \"Software\" { \"Valve\" { \"Steam\" \"1\" \"Steam\" { "
     "\"SourceModInstallPath\" \"/x\" } } } } }",
     nullptr},
    {"registry_not_at_top", "\"Other\" { " + InSteam("\"SourceModInstallPath\" \"/x\"") + " }",
     nullptr},
};
// Name becomes the last part of the test's name, so GoogleTest needs it unique within its table
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Valid, SourceModPath, ::testing::ValuesIn(KValid),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Damaged files: no answer at all, whatever came before the damage.
const TZVdfCase KDamaged[] = {
    {"empty_file", "", nullptr},
    {"blanks_only", " \r\n\t", nullptr},
    {"cut_in_a_quote", InSteam("\"SourceModInstallPath\" \"/xyz\"").left(100), nullptr},
    {"missing_closing_brace", InSteam("\"SourceModInstallPath\" \"/x\"").chopped(2), nullptr},
    {"extra_closing_brace", InSteam("\"SourceModInstallPath\" \"/x\"") + "}", nullptr},
    {"key_without_value_at_end", InSteam("\"SourceModInstallPath\" \"/x\"") + "\"dangling\"",
     nullptr},
    {"key_then_close", InSteam("\"SourceModInstallPath\" \"/x\"\n\"lonely\""), nullptr},
    {"open_brace_as_key", "{ \"a\" \"b\" }", nullptr},
    {"unterminated_condition", InSteam("\"SourceModInstallPath\" \"/x\" [$LINUX\n"), nullptr},
    {"two_conditions_after_key", InSteam("\"SourceModInstallPath\" [$LINUX] [$POSIX] \"/x\""),
     nullptr},
    {"nested_too_deep", QByteArray(200, '{').replace("{", "\"k\" {") + QByteArray(200, '}'),
     nullptr},
    {"binary_garbage", QByteArray("\x00\x01\x02{\xFF\"", 6), nullptr},
};
// Some cases rest on exact sizes. InSteam puts 75 bytes before Pairs, so left(100) stops just
// after the opening quote and slash of "/xyz"; chopped(2) takes off the last brace and its
// newline. The 200 braces of nested_too_deep are balanced, so only the depth can make it fail.
// binary_garbage gives its length, 6, because the leading zero byte would otherwise end the
// string.
INSTANTIATE_TEST_SUITE_P(Damaged, SourceModPath, ::testing::ValuesIn(KDamaged),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ParseKeyValues, KeepsTheTreeAndSaysWhereItFailed) {
  TZKeyValue Root;
  ASSERT_TRUE(ParseKeyValues("\"a\" { \"b\" \"1\" \"c\" { } }\n\"d\" \"2\"", KLinux, Root));
  ASSERT_EQ(Root.Children.size(), 2u);
  // The pointer leads into Root's children, so it must not be used after Root is parsed into again
  // below.
  const TZKeyValue* A = Root.Find(u"A");
  ASSERT_TRUE(A && A->IsSection);
  EXPECT_EQ(A->Children.size(), 2u);
  EXPECT_EQ(A->Find(u"b")->Value, QStringLiteral("1"));
  EXPECT_TRUE(A->Find(u"c")->IsSection);
  EXPECT_EQ(Root.Find(u"d")->Value, QStringLiteral("2"));
  EXPECT_EQ(Root.Find(u"e"), nullptr);

  QString Error;
  EXPECT_FALSE(ParseKeyValues("\"a\"\n{\n\"b\" \"1\n", KLinux, Root, &Error));
  EXPECT_TRUE(Error.startsWith(QStringLiteral("line 4:"))) << Error.toStdString();
}

}  // namespace
