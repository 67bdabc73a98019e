// paint_thread.h: graphPaintThread, the short-lived worker that runs a graph's two paint passes
// into its pane's paint device, and the pane as the paint thread sees it.
#pragma once

#include "core/objects/base_thread.h"

#include <memory>

namespace zolvin {

class Graph;
class GraphObject;
class GraphDC;

namespace platform {
class DeviceContext;
}

// The pane a graph paints into, as its paint thread sees it: the device of one
// paint (the off-screen image of its client rectangle), the selection it
// frames, and a request for a new paint. The pane outlives every paint
// thread it starts (it stops them before it goes).
class GraphPaintPane {
public:
    virtual ~GraphPaintPane() = default;
    // The device of the paint that starts now (null: nothing to paint on).
    virtual platform::DeviceContext *beginPaint() = 0;
    // The paint has ended; stopped tells whether it was stopped early.
    virtual void endPaint(bool stopped) = 0;
    // The selected object whose frame is shown, or null.
    virtual GraphObject *framedSelection() const = 0;
    // Asks for a new paint of the whole pane.
    virtual void invalidatePane() = 0;
};

// One paint of a graph tree on a worker thread. The graph holds it through a
// shared reference while it runs, and so does every caller that stops or
// joins it, so the object stays alive while anybody waits for it; the worker
// clears the graph's reference when it ends. It never touches the graph after
// it has cleared that reference.
class graphPaintThread : public BaseThread {
public:
    graphPaintThread(Graph &graph, GraphPaintPane &pane);
    ~graphPaintThread() override;

    // The two paint passes into the pane's device; the selection frame after
    // them when nothing stopped the paint.
    int run() override;
    // The base body, then the graph's reference to this thread is cleared.
    int threadMain() override;

    // Whether a stopped paint asks the pane for a new one.
    void setRepaint(bool repaint) { repaint_.store(repaint); }
    bool stoppedEarly() const { return state() == ThreadState::stopped; }

private:
    Graph *graph_;                           // not owned
    GraphPaintPane *pane_;                   // not owned
    std::atomic<bool> repaint_{true};        // a stopped paint invalidates the pane
    std::shared_ptr<graphPaintThread> self_; // held while the worker runs
    friend class Graph;
};

// The selection frame of an object on the graph's device: three rectangles
// around its selection rectangle, then the shared frame pen selected again.
void drawSelectionFrame(GraphObject &object, GraphDC &device);

} // namespace zolvin
