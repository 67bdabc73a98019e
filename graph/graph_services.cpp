// graph_services.cpp: the graph hook of the object core: new saved records from the default
// record, and graph views settled with their owner's saved record.
#include "graph/graph_services.h"

#include "command/object_output_commands.h"
#include "core/objects/graph_hook.h"
#include "core/objects/nobject.h"
#include "core/settings/zolvin_ini.h"
#include "graph/graph.h"
#include "graph/graph_builder_service.h"
#include "graph/graph_command.h"
#include "graph/graph_metafile.h"
#include "graph/graph_options_sheet.h"
#include "graph/graph_procedures.h"
#include "graph/graph_records.h"
#include "graph/multiple_graph.h"
#include "graph/series_graph.h"

namespace zolvin {

namespace {

class GraphLayerHook final : public GraphHook {
public:
    std::unique_ptr<GraphAttributeRecord> makeDefaultGraphAttributes() override
    {
        auto record = std::make_unique<GrAttributes>();
        if (const GrAttributes *defaults = defaultAttributes())
            defaults->copyTo(true, record.get());
        record->setSyncState(0);
        return record;
    }

    void syncGraphView(viewObject &view, nobject &owner) override
    {
        auto *graph = dynamic_cast<Graph *>(&view);
        if (!graph)
            return;
        auto *saved = dynamic_cast<GrAttributes *>(owner.graphAttributes(1, true));
        if (!saved)
            return;
        graph->setSavedAttributes(saved);
        graph->syncAttributes(false);
    }
};

// Two or more graphs merged into a new multiple graph.
nobject *mergeGraphList(std::span<nobject *const> graphs)
{
    return mergeGraphs(graphs).release();
}

} // namespace

void installGraphServices()
{
    static GraphLayerHook hook;
    buildDefaultRecord();
    installGraphHook(&hook);
    installGraphViewBuilders();
    installGraphCommand();
    installGraphMerger(mergeGraphList);
    installGraphRecords();
    installGraphKeywords();
    installGraphBuilderService();
    installGraphMetafilePictures();
    // As the settings are read, their graph label font becomes the default graph font and the
    // record of the graph kept in "Graph.ini" the default record; the settings reader drops
    // the error of a missing or damaged file, and the defaults stay the program's own.
    setGraphDefaultsLoader([](const vstring &path) {
        applyGraphLabelFont();
        (void)loadGraphDefaults(path);
    });
}

} // namespace zolvin
