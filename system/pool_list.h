// pool_list.h: `PanelList`, a pool's name list expanded per cross section, and the stacked view
// of it that READ and WRITE of pool data use.
#pragma once

#include "foreign/transfer/pool_layout.h"
#include "series/series_list.h"

#include <array>

namespace zolvin {

class Panel;

// The series of a "?" name list, one block per identifier of the pool: member
// j * nameCount + k is name k of cross section j. As a transfer target
// (type 12) its rows are the stacked (cross section, observation) pairs of
// the transfer sample and its columns the names (foreign/transfer/pool_layout.h).
class PanelList : public series_list, public PoolTransferTarget {
public:
    explicit PanelList(Panel &owner);

    int typeCode() const override; // 12
    int columnCount() const override;
    // Cross sections times the workfile's observations.
    int rowCount() const override;

    // Expands the names: AR words skipped (their orders kept, 430 for an
    // order of 0 or below, 30 past 24), MA, SAR and SMA 85, "?" replaced per
    // identifier; with create, missing series are made.
    bool expand(const vstring &names, bool create);
    // Name k of the list as written (with its "?"), empty past the end.
    vstring nameAt(int k) const;
    // The address of name k's value for cross section j at observation i,
    // read at the member's lag; null outside the member's data or the list.
    double *valueAddress(int name, int crossSection, int observation) const;
    // The pool whose names the list expands.
    Panel &owner() const { return owner_; }

    int crossSectionCount = 0;
    int nameCount = 0;
    int observationsPerCrossSection = 0;
    vstring namesText;
    std::array<int, 24> arLags{};
    int arCount = 0;

    // --- Transfer target ---
    void prepareTransfer(FileInfo &info) override;
    void finishTransfer() override;
    void discardUnreadSeries() override;
    void fillTransferRange(double value, const TransferFile &file) override;
    std::int64_t countWriteCells(const TransferFile &file) const override;
    void mapReadCell(TransferCell &cell, const TransferFile &file) const override;
    void cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &file) const override;
    bool isDataCell(const TransferCell &cell, const TransferFile &file) const override;
    bool isNameCell(const TransferCell &cell, const TransferFile &file) const override;
    bool isHeaderCell(const TransferCell &cell, const TransferFile &file) const override;
    void storeCellValue(double value, const TransferCell &cell) override;
    void setNameFromFile(const vstring &name, const TransferCell &cell,
                         const TransferFile &file) override;
    void writeTargetCell(const TransferCell &cell, TransferFile &file) const override;

    // --- PoolTransferTarget ---
    vstring seriesWord(std::int64_t series) const override;
    vstring identifier(std::int64_t crossSection) const override;
    double value(std::int64_t crossSection, std::int64_t series,
                 std::int64_t position) const override;
    std::int64_t observationAt(std::int64_t position) const override;

private:
    PoolLayout layoutFor(const TransferFile &file) const;
    double *address(std::int64_t crossSection, std::int64_t name, std::int64_t obs) const;

    Panel &owner_;
    std::vector<vstring> identifiers_;
    const sample *transferSample_ = nullptr; // while a write runs
};

} // namespace zolvin
