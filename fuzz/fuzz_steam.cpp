// The Linux Steam registry reader (registry.vdf, Steam's KeyValues text) on any
// bytes, with the conditions of each platform. Checks: a tree that parsed gives the
// same SourceModInstallPath as the reader's own lookup, and the lookup never throws.
#include <cstdint>
#include <cstdlib>

#include "platform/ZSteamKeyValues.h"

namespace {

const TZKeyValue* Walk(const TZKeyValue& Root) {
  static const char16_t* const KPath[] = {u"Registry", u"HKCU", u"Software", u"Valve", u"Steam"};
  const TZKeyValue* Node = &Root;
  for (const char16_t* Name : KPath) {
    Node = Node->Find(QStringView(Name));
    if (!Node || !Node->IsSection) return nullptr;
  }
  return Node;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArrayView Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  static const QStringList KConditions[] = {{QStringLiteral("$LINUX"), QStringLiteral("$POSIX")},
                                            {QStringLiteral("$WIN32"), QStringLiteral("$WINDOWS")}};
  for (const QStringList& Conditions : KConditions) {
    const std::optional<QString> Path = SourceModPathFromRegistryVdf(Bytes, Conditions);
    TZKeyValue Root;
    if (!ParseKeyValues(Bytes, Conditions, Root)) {
      if (Path) std::abort();  // damaged input gives no answer
      continue;
    }
    const TZKeyValue* Steam = Walk(Root);
    const TZKeyValue* Value = Steam ? Steam->Find(u"SourceModInstallPath") : nullptr;
    const std::optional<QString> Expected = !Steam             ? std::nullopt
                                            : !Value           ? std::optional(QString())
                                            : Value->IsSection ? std::nullopt
                                                               : std::optional(Value->Value);
    if (Path != Expected) std::abort();
  }
  return 0;
}
