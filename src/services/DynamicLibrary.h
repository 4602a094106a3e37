// rg_class_DongTaiDiaoYongDLL: calls a function of a shared library loaded by name at run time (dlopen,
// dlsym), with up to five 32-bit arguments.
#pragma once

#include <cstdint>

#include "base/core/ObjectBase.h"
#include "base/core/Text.h"

class rg_class_DongTaiDiaoYongDLL : public Object<rg_class_DongTaiDiaoYongDLL> {
  public:
    static constexpr bool kValueEquality = true;

    void* ModuleHandle = nullptr;     // the loaded library; null: none
    void* FunctionAddress = nullptr;  // the resolved function; null: none
    Text DllName;                     // the name the library was loaded by
    Text FunctionName;                // kept with the object; the operations do not fill it
    int32_t ArgumentCount = 0;        // how many of the five arguments a call passes

    // Loads the library unless one is loaded already (then the name is not looked at).
    void LoadDll(const Text& name);
    // Looks the function up by name in the loaded library (null when either is missing).
    void ResolveFunction(const Text& name, int32_t argumentCount);
    // Calls the function with its first ArgumentCount arguments and returns its result; 0 without
    // calling when nothing is resolved or the count is outside 0-5.
    int32_t Call4(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5);
    // Unloads the library; the object keeps its stale handle and address, as its owner discards it.
    void FreeDll();

    // The handles count in the value too (the member list leaves pointers out).
    bool Equals(const ObjectBase& other) const override;

    // Handles travel in the stream form as 0 and are not restored.
    ZT_OBJECT(rg_VarnixMingLingJi_API, rg_class_DongTaiDiaoYongDLL, ModuleHandle, FunctionAddress, DllName,
              FunctionName, ArgumentCount)
};
