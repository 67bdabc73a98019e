// rpn_model.h: `RPNModel`, a text whose lines specify a set of equations, with the equation set
// compiled from them: the base of models, systems, likelihood and state-space objects.
#pragma once

#include "model/equation_set/rpn_array.h"
#include "output/text_object.h"

#include <memory>
#include <vector>

namespace zolvin {

class series_list;
class diskBuffer;
class viewObject;

// Compile flags of the endogenous lists.
inline constexpr int endogenousCompileFlags = 0x9105;
inline constexpr int systemEndogenousCompileFlags = 0x9006;

// A text object (type code 6) whose equation lines compile into its own
// equation set. Written as workfile record 43 (the text record); stored in
// databases as the generic object image. Neither the compiled set nor the
// estimated specification is stored: both are rebuilt from text.
class RPNModel : public TextObject {
public:
    // An empty text with room for capacity bytes, an empty set, no estimated
    // specification.
    explicit RPNModel(int capacity = 0);
    ~RPNModel() override;

    int textRecordType() const override; // 43
    // The generic object image, not the text object's own.
    bool storeToDatabase(qzDatabase *database, const vstring &name, int flags) override;
    // A new text holding a copy of the specification (what a link to the
    // object expands to).
    nobject *makeRepresentationText(int form) override;

    RPNArray &equations() { return equations_; }
    const RPNModel *estimatedSpecification() const { return estimated_.get(); }

    // Clears the own set, compiles the text into it (`compileText`), and sets
    // error 84 when the set is still empty.
    bool compileSpecification(int flags);
    // Compiles the equation lines of the text into the set with the flags:
    // link lines (":NAME ...") expand the named object's equations, only in a
    // model (type code 8; elsewhere error 14), following links inside the
    // linked texts; a link to itself, directly or through others, is error
    // 14 naming the link. Error 84 for a text without equation lines.
    bool compileText(TextObject &text, RPNArray &set, int flags);
    // The linked object's equation text of a link line without its ":": NAME,
    // NAME @ OPTIONS, NAME + X (option VARIABLE=X), NAME - X (VARMINUS=X); an
    // equation's first line gets the options in place of its own. Error 6
    // for a name the workfile lacks, 844 (detail the name) for an object
    // without equation lines. Null on error.
    std::unique_ptr<TextObject> expandLink(const vstring &line);

    // Endogenous variables, one per equation, no repeats: from the estimated
    // specification when there is one; else the text compiled with 0x9105.
    // Error 416 when there are none. Null on error. Owned by the caller.
    virtual std::unique_ptr<series_list> endogenousList();
    // The same as systems list them: flags 0x9006, duplicates as asked.
    std::unique_ptr<series_list> systemEndogenousList(bool allowDuplicates);

    // Applies the text's PARAM (or @PARAM) lines, any case, to the workfile's
    // coefficients; 1 when there was one. A failing statement stops the scan.
    static int hasParamStatement(TextObject &text);
    // The compiled equations' texts (with " @ " and their options) become
    // the estimated specification.
    void recordEstimatedSpecification();

    // A new display sheet of the list's series over the current workfile,
    // which takes the list and shows the series' values as they are when
    // drawn; null without a list.
    static viewObject *makeSpreadsheetView(std::unique_ptr<series_list> list);
    // A new multiple graph of one line graph per series of the list, over
    // the current workfile's sample, the series' names as legends; drawn
    // from the values at the call. Null without a list or without a
    // current sample (no error then).
    static viewObject *makeGraphView(const series_list *list);

private:
    // compileText with the chain of link names being expanded.
    bool compileTextWith(TextObject &text, RPNArray &set, int flags, std::vector<vstring> &chain);

    RPNArray equations_;
    std::unique_ptr<RPNModel> estimated_;
};

// The record constructor of record type 43 and its registration.
void installRpnModelRecords();

} // namespace zolvin
