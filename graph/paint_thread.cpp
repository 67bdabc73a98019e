// paint_thread.cpp: the paint thread of a graph tree: started per paint, stopped and joined
// before anything else draws with the graph's device, and the selection frame.
#include "graph/paint_thread.h"

#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "graph/graph.h"
#include "platform/ui/ui.h"

#include <chrono>
#include <thread>

namespace zolvin {

graphPaintThread::graphPaintThread(Graph &graph, GraphPaintPane &pane)
    : BaseThread(-1), graph_(&graph), pane_(&pane)
{
}

graphPaintThread::~graphPaintThread()
{
    stop();
    join();
}

int graphPaintThread::run()
{
    // A paint starts with an error state of its own: an error here ends this
    // paint and never reaches the command that the user-interface thread runs.
    ThreadErrorState ownErrors;
    if (!graph_ || !pane_)
        return 0;
    platform::DeviceContext *target = pane_->beginPaint();
    if (!target)
        return 0;
    GraphDC &dc = graph_->device();
    dc.attach(target);
    GraphObject *framed = pane_->framedSelection();
    graph_->paintBackground();
    graph_->paintContents();
    const bool stopped = checkPoint();
    if (!stopped && framed && !errorPending())
        drawSelectionFrame(*framed, dc);
    dc.detach();
    pane_->endPaint(stopped);
    if (stopped && repaint_.load())
        pane_->invalidatePane();
    return 0;
}

int graphPaintThread::threadMain()
{
    const int result = BaseThread::threadMain();
    // The last use of this object: the graph lets go of it, and the worker's
    // own reference goes with it.
    std::shared_ptr<graphPaintThread> keep = std::move(self_);
    graph_->releasePaintThread(this);
    return result;
}

// ---- Graph's side -----------------------------------------------------------------------

namespace {

// Waits for a paint to end. A user break ends the wait: the paint is stopped
// at its next check point and the break stays for the command, which it ends.
void waitForPaint(graphPaintThread &thread)
{
    while (thread.state() == ThreadState::running || thread.state() == ThreadState::created) {
        if (platform::isBreakRequested()) {
            thread.stop();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
}

} // namespace

std::shared_ptr<graphPaintThread> Graph::paintThreadReference()
{
    Graph *root = this;
    while (Graph *up = root->parentGraph())
        root = up;
    std::lock_guard<std::mutex> lock(root->paintThreadMutex_);
    return root->paintThread_;
}

graphPaintThread *Graph::rootPaintThread()
{
    Graph *root = this;
    while (Graph *up = root->parentGraph())
        root = up;
    // Read on the paint thread itself, whose reference keeps the thread alive.
    std::lock_guard<std::mutex> lock(root->paintThreadMutex_);
    return root->paintThread_.get();
}

void Graph::releasePaintThread(graphPaintThread *thread)
{
    std::lock_guard<std::mutex> lock(paintThreadMutex_);
    if (paintThread_.get() == thread)
        paintThread_.reset();
}

void Graph::stopPaintThread(bool repaint)
{
    // The reference held here keeps the thread object alive through the
    // join, whoever lets go of it last.
    std::shared_ptr<graphPaintThread> thread = paintThreadReference();
    if (!thread)
        return;
    thread->setRepaint(repaint);
    thread->stop();
    thread->join();
}

std::shared_ptr<graphPaintThread> Graph::startPaintThread(GraphPaintPane &pane, bool waitForEnd)
{
    stopPaintThread(true);
    auto thread = std::make_shared<graphPaintThread>(*this, pane);
    thread->self_ = thread;
    {
        std::lock_guard<std::mutex> lock(paintThreadMutex_);
        paintThread_ = thread;
    }
    thread->start(false);
    if (errorPending()) {
        thread->self_.reset();
        releasePaintThread(thread.get());
        return nullptr;
    }
    if (waitForEnd || programState().programRunning)
        waitForPaint(*thread);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return thread;
}

void Graph::invalidateLayout()
{
    // The paint thread itself may change settings while it lays the graph
    // out; it does not wait for itself.
    std::shared_ptr<graphPaintThread> thread = paintThreadReference();
    if (thread && thread->threadId() != std::this_thread::get_id())
        stopPaintThread(true);
    Graph *root = this;
    while (Graph *up = root->parentGraph())
        root = up;
    root->laidOut = 0;
}

bool Graph::hasPaintThread()
{
    return paintThreadReference() != nullptr;
}

// ---- Selection frame ------------------------------------------------------------------------

void drawSelectionFrame(GraphObject &object, GraphDC &dc)
{
    platform::DeviceContext *target = dc.device();
    if (!target)
        return;
    const platform::Rect box = object.selectionRect(0);
    const platform::Pen before = target->selectPen(platform::Pen{platform::PenStyle::solid, 1, 0});
    target->selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    target->selectPen(before);
    target->rectangle({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1});
    target->selectPen(platform::Pen{platform::PenStyle::solid, 2, platform::rgb(64, 64, 255)});
    target->rectangle({box.left - 2, box.top - 2, box.right + 3, box.bottom + 3});
    target->selectPen(platform::Pen{platform::PenStyle::solid, 1,
                                    platform::systemColour(platform::SystemColour::windowText)});
    target->rectangle({box.left - 4, box.top - 4, box.right + 4, box.bottom + 4});
    target->selectPen(before);
}

} // namespace zolvin
