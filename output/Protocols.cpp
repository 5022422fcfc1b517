/*
 * Looks protocols up in one fixed table of the entries that each protocol's file defines, by enum
 * or by URL scheme, and joins their URL forms into one message text.
 */
#include "output/Protocols.h"

#include "output/Transport.h"

namespace torvane {

extern const TProtocolInfo SacnProtocol;
extern const TProtocolInfo ArtNetProtocol;
extern const TProtocolInfo DdpProtocol;

namespace {

// Every protocol, in the order messages name them.
const TProtocolInfo* const Table[] = {&SacnProtocol, &ArtNetProtocol, &DdpProtocol};

}  // namespace

const TProtocolInfo& ProtocolInfo(TProtocol protocol) {
    // A protocol missing from the table falls back to the sACN entry, so a reference is always
    // returned.
    for (const TProtocolInfo* info : Table)
        if (info->Protocol == protocol) return *info;
    return SacnProtocol;
}

const TProtocolInfo* ProtocolOfScheme(std::string_view scheme) {
    for (const TProtocolInfo* info : Table)
        if (scheme == info->Scheme) return info;
    return nullptr;
}

std::string ProtocolForms() {
    std::string forms;
    const std::size_t count = std::size(Table);
    for (std::size_t i = 0; i < count; ++i) {
        // The separator before each form is none before the first, " or " before the last and a
        // comma between the others, so three forms read "a, b or c".
        forms += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        forms += Table[i]->Form;
    }
    return forms;
}

}  // namespace torvane
