// model_equations_view.cpp: the equations view of a model.
#include "model/model_equations_view.h"

#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "model/model_object.h"
#include "output/text_object.h"

#include <memory>
#include <string>

namespace zolvin {

// The view keeps only a reference, so the model must outlive it. Rows are built afresh by
// makeEquationsText for each request.
ModEqSpecView::ModEqSpecView(Model &model) : model_(model) {}

ObjectPane *ModEqSpecView::makePane(viewObject *hostView, ObjectWindow *window)
{
    setHostWindow(window);
    setOwner(&model_);
    return windowHook().makeViewPane(*this, window);
}

vstring ModEqSpecView::textForm(bool forDisplay)
{
    std::unique_ptr<TextObject> rows(model_.makeEquationsText());
    if (!rows)
        return vstring();
    std::string text(rows->view());
    // For display carriage returns are dropped, so "a\r\nb" becomes "a\nb"; otherwise the text
    // goes out unchanged.
    if (forDisplay) {
        std::string shown;
        for (char c : text)
            if (c != '\r')
                shown += c;
        return vstring(std::string_view(shown));
    }
    return vstring(std::string_view(text));
}

nobject *ModEqSpecView::freezeCopy()
{
    // The new object is handed to the caller, unlike textForm and print, which delete theirs on
    // return.
    return model_.makeEquationsText();
}

void ModEqSpecView::print(const vstring &options)
{
    std::unique_ptr<TextObject> rows(model_.makeEquationsText());
    if (rows)
        rows->print(options);
}

} // namespace zolvin
