// sheet_dialogs.cpp: the insert/delete-observation dialog and the move of a series' observations.
#include "output/sheet_dialogs.h"

#include "core/objects/nobject.h"
#include "core/text/na.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

// These ids tie the controls built in insDelTemplate to the transfers in InsDelDialog::exchange;
// both sides use the same names, so a new control needs an id here and an entry in each.
enum InsDelControl : int {
    insertRadio = 870,
    deleteRadio = 871,
    dateEdit = 872,
};

// The date field's size: 32 characters and the terminating zero.
constexpr int dateFieldSize = 33;

class InsDelDialog final : public platform::Dialog {
public:
    // The record is held by reference, so it must outlive the dialog; the name passed here has to
    // match the one in insDelTemplate.
    explicit InsDelDialog(InsDelDialogData &data) : Dialog(nullptr, "InsDel"), data_(data) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(insertRadio, data_.insert);
        transfer.radio(deleteRadio, data_.remove);
        transfer.edit(dateEdit, data_.text, dateFieldSize);
    }

private:
    InsDelDialogData &data_;
};

platform::DialogTemplate insDelTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"InsDel", "Insert/Delete", {240, 110}, {}};
    form.controls = {{ControlKind::radio,
                      insertRadio,
                      "&Insert obs and move subsequent obs down one",
                      {8, 8, 230, 18}},
                     {ControlKind::radio,
                      deleteRadio,
                      "&Delete obs and move subsequent obs up one",
                      {8, 22, 230, 32}},
                     {ControlKind::edit, dateEdit, "", {8, 38, 120, 50}},
                     {ControlKind::staticText,
                      -1,
                      "Warning: Insert does not change the Workfile Range",
                      {8, 56, 230, 66}},
                     {ControlKind::staticText,
                      -1,
                      "and may cause a loss of data in the end observation.",
                      {8, 66, 230, 76}},
                     {ControlKind::defaultButton, 1, "OK", {40, 86, 100, 100}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 86, 200, 100}}};
    return form;
}

// The distinct series whose values the object shows.
std::vector<series *> distinctSeries(nobject &object)
{
    // A group can hold several members that resolve to the same series, and moving that series
    // once per member would shift it too far, so duplicates are dropped and first-seen order is
    // kept.
    std::vector<series *> found;
    const auto add = [&found](nobject *member) {
        // The cast gives null for a member that is not a series, and such members are skipped.
        auto *values = dynamic_cast<series *>(member);
        if (values && std::find(found.begin(), found.end(), values) == found.end())
            found.push_back(values);
    };
    if (auto *group = dynamic_cast<series_list *>(&object)) {
        for (int i = 0; i < group->count(); ++i)
            add(group->getMember(i));
        return found;
    }
    add(&object);
    return found;
}

// Moves one series' values as `insertOrDeleteObservation` describes.
void moveObservations(series &values, int obs, bool insert)
{
    double *data = values.storage();
    const int n = values.length();
    if (obs < 0 || obs >= n)
        return;
    if (insert) {
        // Source and target overlap with the target one place higher, so the copy runs from the
        // end. With n = 5 and obs = 1, a b c d e becomes a NA b c d.
        std::copy_backward(data + obs, data + n - 1, data + n);
        data[obs] = naValue;
    } else {
        // Here the target lies below the source, so a forward copy is right: with n = 5 and obs =
        // 1, a b c d e becomes a c d e NA. For obs = n - 1 the source range is empty and just the
        // NA is written.
        std::copy(data + obs + 1, data + n, data + obs);
        data[n - 1] = naValue;
    }
    values.propagateModified(0);
}

} // namespace

int runInsDelDialog(InsDelDialogData &data)
{
    InsDelDialog dialog(data);
    return dialog.Execute();
}

bool insertOrDeleteObservation(nobject &object, int obs, bool insert)
{
    const std::vector<series *> columns = distinctSeries(object);
    bool moved = false;
    for (series *values : columns) {
        // The range is tested per series because lengths may differ within a group; a series too
        // short for obs is skipped while the others still move.
        if (obs < 0 || obs >= values->length())
            continue;
        moveObservations(*values, obs, insert);
        moved = true;
    }
    // The object shown, which may be the group and not the series themselves, is marked once after
    // all moves.
    if (moved)
        object.markModified();
    return moved;
}

void installSheetDialogs()
{
    platform::registerDialogTemplate(insDelTemplate());
}

} // namespace zolvin
