#include "RnnoiseModule.h"

extern "C"
{
#include "rnnoise_wasm.h"
}
#include "velmor_rnnoise_native.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace
{
// Where a trap on this thread jumps back to. Per thread, so two instances on two threads never share it.
thread_local std::jmp_buf* trapTarget = nullptr;

bool inBounds (const wasm_rt_memory_t& memory, uint64_t address, uint64_t length) noexcept
{
    return address + length <= memory.size;
}

// The runtime's table of function types, made once per process, is freed when this code goes: a host
// that unloads the plug-in would otherwise lose it with the module.
struct RuntimeRelease
{
    bool initialised = false;
    ~RuntimeRelease()
    {
        if (initialised)
            wasm_rt_free();
    }
};

RuntimeRelease runtimeRelease;
} // namespace

extern "C" void velmorWasmTrap (wasm_rt_trap_t code)
{
    if (trapTarget != nullptr)
        std::longjmp (*trapTarget, static_cast<int> (code) + 1);

    std::abort(); // a trap outside a guarded call is a bug of ours
}

// The module's heap-resize import: grow the linear memory to at least the requested size.
extern "C" u32 Z_aZ_a (struct Z_a_instance_t* imports, u32 requestedBytes)
{
    auto* memory = Z_rnnoiseZ_c (imports->module);
    const uint64_t neededPages = (static_cast<uint64_t> (requestedBytes) + 65535u) / 65536u;
    if (neededPages <= memory->pages)
        return 1;
    return wasm_rt_grow_memory (memory, static_cast<u32> (neededPages - memory->pages)) == static_cast<u32> (-1) ? 0 : 1;
}

// The module's bulk-copy import, inside its own memory.
extern "C" void Z_aZ_b (struct Z_a_instance_t* imports, u32 destination, u32 source, u32 length)
{
    auto* memory = Z_rnnoiseZ_c (imports->module);
    if (! inBounds (*memory, destination, length) || ! inBounds (*memory, source, length))
        velmorWasmTrap (WASM_RT_TRAP_OOB);
    std::memmove (memory->data + destination, memory->data + source, length);
}

struct RnnoiseModule::Instance
{
    Z_rnnoise_instance_t module {};
    Z_a_instance_t imports {};
    u32 state = 0, inputAddress = 0, outputAddress = 0;
    bool instantiated = false, valid = false;
};

RnnoiseModule::RnnoiseModule (Kernels kernelsToUse) : kernels (kernelsToUse) {}

RnnoiseModule::~RnnoiseModule()
{
    destroy();
}

bool RnnoiseModule::isValid() const noexcept
{
    return instance != nullptr && instance->valid;
}

bool RnnoiseModule::create()
{
    if (isValid())
        return true;

    destroy();

    static std::once_flag runtimeInitialised;
    std::call_once (runtimeInitialised, []
    {
        wasm_rt_init();
        Z_rnnoise_init_module();
        runtimeRelease.initialised = true;
    });

    instance = std::make_unique<Instance>();
    auto* inst = instance.get();
    inst->imports.module = &inst->module;
    inst->imports.kernels = kernels == Kernels::widest     ? velmorRnnWidest
                          : kernels == Kernels::baseline ? velmorRnnBaseline
                          : kernels == Kernels::avx2     ? velmorRnnAvx2
                                                         : velmorRnnTranslated;

    std::jmp_buf trapped;
    std::jmp_buf* const previous = trapTarget;
    trapTarget = &trapped;

    if (setjmp (trapped) == 0)
    {
        Z_rnnoise_instantiate (&inst->module, &inst->imports);
        inst->instantiated = true;
        Z_rnnoiseZ_d (&inst->module);                      // static constructors: there is no start section
        inst->state = Z_rnnoiseZ_h (&inst->module, 0);     // create, with the built-in model
        inst->inputAddress = Z_rnnoiseZ_e (&inst->module, frameSize * sizeof (float));
        inst->outputAddress = Z_rnnoiseZ_e (&inst->module, frameSize * sizeof (float));
        inst->valid = inst->state != 0 && inst->inputAddress != 0 && inst->outputAddress != 0;
    }

    trapTarget = previous;

    if (! inst->valid)
        destroy();

    return isValid();
}

void RnnoiseModule::destroy()
{
    if (instance == nullptr)
        return;

    if (instance->instantiated)
    {
        if (instance->valid)
        {
            std::jmp_buf trapped;
            std::jmp_buf* const previous = trapTarget;
            trapTarget = &trapped;
            if (setjmp (trapped) == 0)
                Z_rnnoiseZ_i (&instance->module, instance->state);
            trapTarget = previous;
        }

        Z_rnnoise_free (&instance->module);
    }

    instance.reset();
}

bool RnnoiseModule::processFrame (const float* input, float* output) noexcept
{
    if (! isValid())
        return false;

    auto* inst = instance.get();
    // The memory can move when it grows, so its address is read again around every call.
    auto* memory = Z_rnnoiseZ_c (&inst->module);
    std::memcpy (memory->data + inst->inputAddress, input, frameSize * sizeof (float));

    std::jmp_buf trapped;
    std::jmp_buf* const previous = trapTarget;
    trapTarget = &trapped;

    if (setjmp (trapped) == 0)
    {
        Z_rnnoiseZ_j (&inst->module, inst->state, inst->outputAddress, inst->inputAddress);
        trapTarget = previous;
    }
    else
    {
        trapTarget = previous;
        inst->valid = false;
        return false;
    }

    memory = Z_rnnoiseZ_c (&inst->module);
    std::memcpy (output, memory->data + inst->outputAddress, frameSize * sizeof (float));
    return true;
}
