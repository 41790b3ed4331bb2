#include "RealFft.h"

#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <new>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

static_assert (sizeof (RealFft::Complex) == sizeof (fftwf_complex), "FFTW's complex is two floats, as ours");

namespace
{
// The library holding `function` stays loaded until the process ends.
void keepLoadedForGood (void* function)
{
#if JUCE_WINDOWS
    HMODULE module = nullptr;
    GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                        static_cast<LPCWSTR> (function), &module);
#else
    Dl_info info {};
    if (dladdr (function, &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// FFTW's planner is shared by every plan in the process, the framework's too: once made thread-safe,
// plans can be made and destroyed on any thread. That installs hooks of FFTW's threads library in FFTW
// itself, which a host or another plug-in may keep loaded after this module is gone, so the threads
// library stays loaded for good.
void makePlannerThreadSafe()
{
    static std::once_flag once;
    std::call_once (once, []
    {
        keepLoadedForGood (reinterpret_cast<void*> (&fftwf_make_planner_thread_safe));
        fftwf_make_planner_thread_safe();
    });
}

// Done when this code loads, before it makes any plan, ours or the framework's.
[[maybe_unused]] const bool plannerMadeThreadSafe = (makePlannerThreadSafe(), true);
} // namespace

struct RealFft::Plans
{
    explicit Plans (int size)
    {
        makePlannerThreadSafe();
        samples = fftwf_alloc_real ((size_t) size);
        bins = fftwf_alloc_complex ((size_t) size / 2 + 1);
        if (samples != nullptr && bins != nullptr)
        {
            forward = fftwf_plan_dft_r2c_1d (size, samples, bins, FFTW_ESTIMATE);
            inverse = fftwf_plan_dft_c2r_1d (size, bins, samples, FFTW_ESTIMATE);
        }

        if (forward == nullptr || inverse == nullptr)
        {
            release();
            throw std::bad_alloc();
        }
    }

    ~Plans() { release(); }

    void release() noexcept
    {
        if (forward != nullptr)
            fftwf_destroy_plan (forward);
        if (inverse != nullptr)
            fftwf_destroy_plan (inverse);
        fftwf_free (samples);
        fftwf_free (bins);
        forward = inverse = nullptr;
        samples = nullptr;
        bins = nullptr;
    }

    float* samples = nullptr;
    fftwf_complex* bins = nullptr;
    fftwf_plan forward = nullptr, inverse = nullptr;
};

RealFft::RealFft (int order)
    : size (1 << order),
      plans (std::make_unique<Plans> (size))
{
    jassert (order >= 1);
}

RealFft::~RealFft() = default;

void RealFft::forward (const float* samples, Complex* bins) noexcept
{
    std::memcpy (plans->samples, samples, sizeof (float) * (size_t) size);
    fftwf_execute (plans->forward);
    std::memcpy (static_cast<void*> (bins), plans->bins, sizeof (fftwf_complex) * (size_t) (size / 2 + 1));
}

void RealFft::inverse (const Complex* bins, float* samples) noexcept
{
    // The real-to-complex inverse overwrites its input: it works on the copy.
    std::memcpy (plans->bins, bins, sizeof (fftwf_complex) * (size_t) (size / 2 + 1));
    fftwf_execute (plans->inverse);

    const float scale = 1.0f / (float) size;
    for (int i = 0; i < size; ++i)
        samples[i] = plans->samples[i] * scale;
}
