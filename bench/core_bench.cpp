// The engine frame's own cost, headless: a scene of 10,000 objects of which 1,000 carry a
// component with a per-frame hook (budget: under 100 microseconds a frame), and the heap
// allocations of a steady-state frame with every kind of per-frame work running (budget: 0).
//
// This program replaces the global operator new and delete to count allocations; the count
// covers only the frames inside each benchmark loop.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/core/engine.hpp"

namespace {

std::atomic<uint64_t> g_allocations{0};

void* counted_alloc(std::size_t size, std::size_t align)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) {
        size = 1;
    }
    void* p = align > alignof(std::max_align_t)
                  ? std::aligned_alloc(align, (size + align - 1) / align * align)
                  : std::malloc(size);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

void* operator new(std::size_t size)
{
    return counted_alloc(size, 0);
}
void* operator new[](std::size_t size)
{
    return counted_alloc(size, 0);
}
void* operator new(std::size_t size, std::align_val_t al)
{
    return counted_alloc(size, static_cast<std::size_t>(al));
}
void* operator new[](std::size_t size, std::align_val_t al)
{
    return counted_alloc(size, static_cast<std::size_t>(al));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted_alloc(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return counted_alloc(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace {

using namespace hm;

constexpr float kFrameTime = 1.0f / 60.0f;

/// A component with nothing to do per frame (a collider-like listener): costs nothing.
class Idle : public Component {};

/// The typical per-frame hook: reads time and keeps a value.
class Spinner : public Component {
  public:
    float angle = 0.0f;

  protected:
    void on_update() override { angle += 90.0f * time().delta_time(); }
};

class LateFollower : public Component {
  public:
    float seen = 0.0f;

  protected:
    void on_late_update() override { seen += time().delta_time(); }
};

class Stepper : public Component {
  public:
    int steps = 0;

  protected:
    void on_physics_step() override { ++steps; }
};

/// Sequences and timed calls that keep running: frame waits, scaled waits, repeating calls.
class Timed : public Component {
  public:
    int ticks = 0;
    int calls = 0;
    Sequence EveryFrame()
    {
        for (;;) {
            co_await next_frame();
            ++ticks;
        }
    }
    Sequence EveryTenthSecond()
    {
        for (;;) {
            co_await wait_seconds(0.1f);
            ++ticks;
        }
    }
    void Call() { ++calls; }
    /// Asks for itself again every time, as countdowns written with timed calls do.
    void Again()
    {
        ++calls;
        invoke(&Timed::Again, 0.0f);
    }
};

/// Switches another component off and on every frame, as UI panels and renderers do.
class Toggler : public Component {
  public:
    Component* target = nullptr;

  protected:
    void on_update() override { target->set_enabled(!target->enabled()); }
};

/// A headless engine with one scene built by `build`, its lifecycle started and warmed up.
struct BenchEngine {
    explicit BenchEngine(std::function<void(Scene&)> build)
    {
        engine.log().set_echo(false);
        engine.scenes().add(
            {"Bench", 0, {}, [build](Scene& s, const PreparedScene&) { build(s); }});
        engine.scenes().load("Bench");
        engine.frame(kFrameTime); // the load happens at the end of this frame
        for (int i = 0; i < 120; ++i) {
            engine.frame(kFrameTime); // starts, list growth, first waits: all before counting
        }
    }
    Engine engine;
};

/// 10,000 objects under 100 roots; every tenth carries a Spinner, half carry an Idle.
void build_idle_scene(Scene& s)
{
    for (int r = 0; r < 100; ++r) {
        GameObject& root = s.create("Root" + std::to_string(r));
        for (int c = 0; c < 99; ++c) {
            GameObject& o = s.create("Item" + std::to_string(c), &root);
            if (c % 10 == 0) {
                o.add<Spinner>();
            } else if (c % 2 == 0) {
                o.add<Idle>();
            }
        }
        root.add<Spinner>();
    }
}

void report_allocations(benchmark::State& state, uint64_t before)
{
    const double per_frame = static_cast<double>(g_allocations.load() - before) /
                             static_cast<double>(state.iterations());
    state.counters["allocs/frame"] = per_frame;
}

void BM_Frame_10kObjects_1kUpdating(benchmark::State& state)
{
    BenchEngine b(build_idle_scene);
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        b.engine.frame(kFrameTime);
    }
    report_allocations(state, before);
}
BENCHMARK(BM_Frame_10kObjects_1kUpdating)->Unit(benchmark::kMicrosecond);

/// Everything a frame can run in steady state: updates, late updates, physics steps, frame and
/// scaled waits, repeating timed calls and timed calls that ask for themselves again, components
/// switched off and on, objects switched off and on, a key tapped.
void build_busy_scene(Scene& s)
{
    build_idle_scene(s);
    GameObject& busy = s.create("Busy");
    for (int i = 0; i < 100; ++i) {
        GameObject& o = s.create("Worker" + std::to_string(i), &busy);
        o.add<LateFollower>();
        o.add<Stepper>();
        Spinner& spin = o.add<Spinner>();
        o.add<Timed>();
        if (i < 20) {
            o.add<Toggler>().target = &spin;
        }
    }
}

class Starter : public Component {
  protected:
    void on_start() override
    {
        for (Timed* t : GameObject::find("Busy")->get_all_in_children<Timed>()) {
            t->start_sequence(t->EveryFrame());
            t->start_sequence(t->EveryTenthSecond());
            t->invoke_repeating(&Timed::Call, 0.05f, 0.05f);
            t->invoke(&Timed::Again, 0.0f);
        }
    }
};

void BM_SteadyStateFrame_Busy(benchmark::State& state)
{
    BenchEngine b([](Scene& s) {
        build_busy_scene(s);
        s.create("Starter").add<Starter>();
    });
    GameObject* flicker = GameObject::find("Root5"); // 99 children, 10 spinners
    Input& in = b.engine.input();
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        flicker->set_active(!flicker->active_self());
        in.tap(Key::Space);
        b.engine.frame(kFrameTime);
    }
    report_allocations(state, before);
    state.counters["sequences"] = static_cast<double>(b.engine.running_sequences());
}
BENCHMARK(BM_SteadyStateFrame_Busy)->Unit(benchmark::kMicrosecond);

/// The paused game: time scale 0 holds waits and physics, frame waits go on.
void BM_SteadyStateFrame_Paused(benchmark::State& state)
{
    BenchEngine b([](Scene& s) {
        build_busy_scene(s);
        s.create("Starter").add<Starter>();
    });
    b.engine.time().set_time_scale(0.0f);
    b.engine.frame(kFrameTime);
    const uint64_t before = g_allocations.load();
    for (auto _ : state) {
        b.engine.frame(kFrameTime);
    }
    report_allocations(state, before);
}
BENCHMARK(BM_SteadyStateFrame_Paused)->Unit(benchmark::kMicrosecond);

/// A direct load of the 10,000-object scene over itself: tear-down, build, lifecycle start.
void BM_SceneReload_10kObjects(benchmark::State& state)
{
    BenchEngine b(build_idle_scene);
    for (auto _ : state) {
        b.engine.scenes().load("Bench");
        b.engine.frame(kFrameTime);
    }
}
BENCHMARK(BM_SceneReload_10kObjects)->Unit(benchmark::kMillisecond);

/// Finding an object by name, the last one made, in the 10,000-object scene.
void BM_FindByName_10kObjects(benchmark::State& state)
{
    BenchEngine b(build_idle_scene);
    for (auto _ : state) {
        benchmark::DoNotOptimize(GameObject::find("Root99"));
    }
}
BENCHMARK(BM_FindByName_10kObjects)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The count must see allocations, or every "0" below means nothing.
    const uint64_t probe = g_allocations.load();
    auto* text = new std::string(64, 'x');
    benchmark::DoNotOptimize(text);
    delete text;
    if (g_allocations.load() == probe) {
        std::fprintf(stderr, "core_bench: the allocation counter is not in use\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("Budgets: a frame of 10,000 objects with 1,000 updating under 100 us; "
                "allocs/frame 0 in every steady-state frame.\n");
    return 0;
}
