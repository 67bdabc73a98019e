// group_views.cpp: the group's view and procedure dispatch, its menus and its attribute record.
#include "series/series_list.h"

#include "core/app/program_state.h"
#include "core/objects/class_attributes.h"
#include "core/objects/view_object.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "series/group_view_codes.h"
#include "series/series_views.h"

#include <memory>

namespace zolvin {

namespace {

// Popups of the shared object menu.
constexpr int groupViewMenu = 3;
constexpr int emptyGroupViewMenu = 34;
constexpr int groupProcMenu = 4;
constexpr int smallGroupProcMenu = 35;

// Button bar strings of the group's own views.
constexpr int groupSheetBarString = 857;
constexpr int groupReportBarString = 869;
constexpr int groupDefinitionBarString = 870;

// The code handed on with a view of the code, as the group's view table gives it.
int handedGroupCode(int code, int current)
{
    switch (code) {
    case groupCointegration:
    case groupCausality:
    case groupDistributionGraphs:
    case groupQuantileGraphs:
    case groupNearestNeighbourFit:
    case groupLineFit:
    case groupKernelFit:
    case groupResampleMenu:
    case groupPrincipalComponents:
        return 0;
    case groupTabulation:
    case groupEqualityTests:
        return errorPending() ? code : 0;
    case groupSingleGraphRebuild:
    case groupMultipleGraphRebuild:
        return current;
    default:
        return code;
    }
}

// Whether a view code has a builder; the others (11, 12, 27-29, 35-37, 45-47
// and above 52) build none.
bool hasGroupBuilder(int code)
{
    if (code < 0 || code > groupMultipleGraphRebuild)
        return false;
    if (code == 11 || code == 12 || (code >= 27 && code <= 29) || (code >= 35 && code <= 37) ||
        (code >= 45 && code <= 47))
        return false;
    return true;
}

int buttonBarString(int code)
{
    if (code == groupSheet)
        return groupSheetBarString;
    if (code == groupReport)
        return groupReportBarString;
    if (code == groupDefinition)
        return groupDefinitionBarString;
    return 0;
}

// Whether an option item is exactly the word.
bool hasOptionWord(std::span<const vstring> options, std::string_view word)
{
    for (const vstring &item : options)
        if (equalsIgnoringCase(item.view(), word))
            return true;
    return false;
}

// A numeric first option: stored in the option byte, and the command runs on
// without asking for the lags.
void storeLagCountOption(nobject &group, int byte, std::span<const vstring> options)
{
    const int lags = lagCountOption(options);
    if (lags < 0)
        return;
    group.setOptionByte(byte, lags);
    programState().commandInProgress = false;
}

bool isSingleGraphCode(int code)
{
    return (code >= groupLineGraph && code <= groupSpikeGraph) || code == groupErrorBar ||
           code == groupPie || (code >= groupHighLow && code <= groupXyPairs);
}

} // namespace

NobAttr &series_list::getAttributes()
{
    return classAttributes(AttributeClassKind::group, groupKeywordTable());
}

int series_list::viewMenuIndex() const
{
    return count() == 0 ? emptyGroupViewMenu : groupViewMenu;
}

int series_list::procMenuIndex() const
{
    return count() < 2 ? smallGroupProcMenu : groupProcMenu;
}

viewObject *series_list::makeView(int viewCode, int flag)
{
    int code = viewCode < 0 ? currentView() : viewCode;
    if (count() == 0)
        code = groupSheet;
    refreshDependencySpec();
    if (!hasGroupBuilder(code))
        return attachView(code, nullptr, nullptr, flag != 0);
    ViewRequest request{
        *this, code == groupResampleMenu ? groupResample : code, {}, vstring(), false};
    std::unique_ptr<viewObject> view(buildRegisteredView(ViewClassKind::group, request));
    // The procedures that make an equation or a VAR show it in its own window.
    if (code == groupMakeEquation || code == groupMakeVar)
        return nullptr;
    const int handed = handedGroupCode(code, currentView());
    const int barString = buttonBarString(code);
    return attachView(handed, view.release(), barString ? viewButtonBar(barString) : nullptr,
                      flag != 0);
}

viewObject *series_list::runCommand(int &code, std::span<const vstring> options,
                                    const vstring &arguments)
{
    if (code < 0)
        code = currentView();
    ViewRequest request{*this, code, options, arguments, true};
    switch (code) {
    case groupSheet:
        if (!options.empty())
            setOptionByte(0, groupSheetFlags(optionByte(0), options));
        return nullptr;
    case groupCorrelation:
    case groupCovariance:
        if (hasOptionWord(options, "I"))
            code = code == groupCorrelation ? groupPairwiseCorrelation : groupPairwiseCovariance;
        return nullptr;
    case groupCorrelogram:
        setOptionByte(2, optionByte(2) % 7);
        storeLagCountOption(*this, 1, options);
        return nullptr;
    case groupCrossCorrelogram:
        storeLagCountOption(*this, 1, options);
        return nullptr;
    case groupStatsCommon:
        if (!optionItem(options, 0).isEmpty() && optionItem(options, 0).view().front() == 'I')
            code = groupStatsIndividual;
        return nullptr;
    case groupCausality:
        storeLagCountOption(*this, 3, options);
        return nullptr;
    case groupCointegration:
    case groupTabulation:
    case groupEqualityTests:
    case groupDistributionGraphs:
    case groupQuantileGraphs:
    case groupNearestNeighbourFit:
    case groupLineFit:
    case groupKernelFit:
    case groupPrincipalComponents:
    case groupResample: {
        viewObject *view = buildRegisteredView(ViewClassKind::group, request);
        code = 0;
        return view;
    }
    case groupAppend:
        addNameList(arguments, false, false, 1, false, false);
        refreshDependencySpec();
        code = currentView();
        return nullptr;
    case groupDrop:
        removeMembersByName(arguments);
        refreshDependencySpec();
        code = currentView();
        return nullptr;
    default:
        break;
    }
    const bool multiple = (code >= 40 && code <= 44) || (code < 38 && hasOptionWord(options, "M"));
    if (isSingleGraphCode(code) || (code >= 40 && code <= 44)) {
        if (multiple && code < 40)
            code += 10;
        request.code = code;
        return buildRegisteredView(ViewClassKind::group, request);
    }
    return runCommonProcedure(code, options, arguments);
}

} // namespace zolvin
