// imp_rsp.cpp: the impulse-response settings and record type 51.
#include "var/imp_rsp.h"

#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "var/var_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"

#include <cstdint>

namespace zolvin {

// The three lists begin as the same endogenous text, so at first each variable is ordered, shown
// as a response and used as a shock. Mode 1 opens as a table; any other mode opens as multiple
// graphs.
ImpRsp::ImpRsp(VAR &owner, int mode)
    : owner(&owner), orderingText(owner.endogenousText), responsesText(owner.endogenousText),
      shocksText(owner.endogenousText), display(mode == 1 ? displayTable : displayMultipleGraphs),
      mode(mode)
{
    // One name per equation: the words of the endogenous list, which name a
    // VEC's variables in levels where its dependent names are differences.
    command names(owner.endogenousText);
    for (int e = 0; e < owner.equationCount; ++e)
        variableNames.push_back(names.nextToken());
}

// The base is built fresh by `object()`, not copied from the other. `owner` and `userMatrix` are
// copied as bare pointers, so both objects refer to the same VAR and matrix, and neither may
// delete them.
ImpRsp::ImpRsp(const ImpRsp &other)
    : object(), owner(other.owner), orderingText(other.orderingText),
      responsesText(other.responsesText), shocksText(other.shocksText), periods(other.periods),
      display(other.display), mode(other.mode), repetitions(other.repetitions),
      stdErrorKind(other.stdErrorKind), factorization(other.factorization),
      accumulate(other.accumulate), userMatrixName(other.userMatrixName),
      byShockMatrixName(other.byShockMatrixName), byResponseMatrixName(other.byResponseMatrixName),
      variableNames(other.variableNames), userMatrix(other.userMatrix)
{
}

ImpRsp::ImpRsp() = default;

ImpRsp::~ImpRsp() = default;

bool ImpRsp::writeRecord(workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    const std::int64_t names = static_cast<std::int64_t>(variableNames.size());
    // The 68 fixed bytes are three 18-byte string entries (54) and seven 16-bit words (14). With 3
    // names the record takes 68 + 54 + 2 = 124 bytes.
    diskBuffer buffer(file, recordImpRsp,
                      impRspFixedBytes + names * objEntryBytes + impRspSpareBytes);
    (void)buffer.putString(orderingText);
    (void)buffer.putString(responsesText);
    (void)buffer.putString(shocksText);
    for (const vstring &name : variableNames)
        (void)buffer.putString(name);
    // `readRecord` takes the words back in exactly this order, with no tags between them, so a
    // change here must be made there too. The cast narrows to 16 bits, which periods and
    // repetitions fit once checked.
    for (int word : {factorization, stdErrorKind, display, accumulate, periods, mode, repetitions})
        buffer.putInt16(static_cast<std::int16_t>(word));
    // The results of the `putString` calls are dropped, so this one test stops a failed record
    // from being written.
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

bool ImpRsp::readRecord(diskBuffer &buffer)
{
    // The names fill what the three texts and the seven words leave; the
    // writer's two spare bytes may follow them.
    const std::int64_t room = buffer.capacity() - impRspFixedBytes;
    const std::int64_t spare = room % objEntryBytes;
    // A record of 124 bytes leaves room 56, hence 3 names and 2 spare bytes; one of 122 bytes
    // gives 3 names and no spare. A length below 68 makes the room negative and is refused before
    // the remainder matters.
    if (room < 0 || (spare != 0 && spare != impRspSpareBytes)) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("impulse settings of " +
                                 formatInt(static_cast<int>(buffer.capacity())) +
                                 " bytes, not 68 bytes and 18 per name"));
        return false;
    }
    const std::int64_t names = room / objEntryBytes;
    orderingText = buffer.getString();
    responsesText = buffer.getString();
    shocksText = buffer.getString();
    variableNames.clear();
    // An error stops the loop early. The fields already read stay changed, so after false the
    // settings may be a mix of old and new values.
    for (std::int64_t i = 0; i < names && !errorPending(); ++i)
        variableNames.push_back(buffer.getString());
    factorization = buffer.getInt16();
    stdErrorKind = buffer.getInt16();
    display = buffer.getInt16();
    accumulate = buffer.getInt16();
    periods = buffer.getInt16();
    mode = buffer.getInt16();
    repetitions = buffer.getInt16();
    return !errorPending();
}

} // namespace zolvin
