// The plug-in makes FFTW's planner thread-safe, which puts hooks of FFTW's threads library into FFTW.
// A host with FFTW of its own keeps FFTW loaded after the plug-in is unloaded; its next plan must not
// run into a threads library that went away with the plug-in.
#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

namespace
{
using PlanR2c = void* (*) (int, float*, void*, unsigned);
using DestroyPlan = void (*) (void*);
using Allocate = void* (*) (unsigned long);
using Free = void (*) (void*);

template <typename Function>
Function symbol (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}
} // namespace

int main()
{
    void* fftw = dlopen ("libfftw3f.so.3", RTLD_NOW | RTLD_GLOBAL);
    if (fftw == nullptr)
    {
        std::fprintf (stderr, "no libfftw3f: %s\n", dlerror());
        return 1;
    }

    const auto plan = symbol<PlanR2c> (fftw, "fftwf_plan_dft_r2c_1d");
    const auto destroy = symbol<DestroyPlan> (fftw, "fftwf_destroy_plan");
    const auto allocate = symbol<Allocate> (fftw, "fftwf_malloc");
    const auto release = symbol<Free> (fftw, "fftwf_free");
    if (plan == nullptr || destroy == nullptr || allocate == nullptr || release == nullptr)
        return 1;

    void* plugin = dlopen (VELMOR_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "could not load the plug-in: %s\n", dlerror());
        return 1;
    }
    dlclose (plugin);

    // Sizes FFTW has no plan for yet, so the planner runs (and with it the hooks).
    for (const int size : { 1000, 3000 })
    {
        auto* samples = static_cast<float*> (allocate (sizeof (float) * (unsigned long) size));
        void* bins = allocate (sizeof (float) * 2 * (unsigned long) (size / 2 + 1));
        void* made = plan (size, samples, bins, 1u << 6); // FFTW_ESTIMATE
        if (made == nullptr)
            return 1;
        destroy (made);
        release (samples);
        release (bins);
    }

    std::puts ("FFTW plans after the plug-in was unloaded");
    return 0;
}
