/*
 * Loading, resolving and calling must run in that order, linked by the stored handle and address.
 * A failed step leaves null there. The next step then yields null or 0 instead of crashing.
 */
#include "services/DynamicLibrary.h"

#include <dlfcn.h>

void rg_class_DongTaiDiaoYongDLL::LoadDll(const Text& name) {
    if (ModuleHandle) return;
    DllName = name;
    // RTLD_NOW makes an unresolved function symbol fail here, not during a later call. After a
    // failure the handle stays null, so another load can be tried.
    ModuleHandle = dlopen(ToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void rg_class_DongTaiDiaoYongDLL::ResolveFunction(const Text& name, int32_t argumentCount) {
    FunctionAddress = ModuleHandle ? dlsym(ModuleHandle, ToUtf8(name).c_str()) : nullptr;
    ArgumentCount = argumentCount;
}

int32_t rg_class_DongTaiDiaoYongDLL::Call4(int32_t a1, int32_t a2, int32_t a3, int32_t a4, int32_t a5) {
    if (!FunctionAddress) return 0;
    using I = int32_t;
    void* f = FunctionAddress;
    // The cast must match the function's real signature. With a count of 2 it receives a1 and a2,
    // and the rest are ignored.
    switch (ArgumentCount) {
        case 0:
            return reinterpret_cast<I (*)()>(f)();
        case 1:
            return reinterpret_cast<I (*)(I)>(f)(a1);
        case 2:
            return reinterpret_cast<I (*)(I, I)>(f)(a1, a2);
        case 3:
            return reinterpret_cast<I (*)(I, I, I)>(f)(a1, a2, a3);
        case 4:
            return reinterpret_cast<I (*)(I, I, I, I)>(f)(a1, a2, a3, a4);
        case 5:
            return reinterpret_cast<I (*)(I, I, I, I, I)>(f)(a1, a2, a3, a4, a5);
        default:
            return 0;
    }
}

void rg_class_DongTaiDiaoYongDLL::FreeDll() {
    if (ModuleHandle) dlclose(ModuleHandle);
}

bool rg_class_DongTaiDiaoYongDLL::Equals(const ObjectBase& other) const {
    const auto* o = dynamic_cast<const rg_class_DongTaiDiaoYongDLL*>(&other);
    return Object::Equals(other) && o && o->ModuleHandle == ModuleHandle &&
           o->FunctionAddress == FunctionAddress;
}
