/*
 * Runs the library wrapper against the real C library on Linux: load by name, resolve a function
 * with its argument count, then call it. Call4 returns 0 whenever one of these steps has not
 * succeeded, and the tests go through those cases before turning to copies, equality and the
 * stream form.
 */
#include "services/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

TEST(rg_class_DongTaiDiaoYongDLL, LoadsResolvesAndCalls) {
    rg_class_DongTaiDiaoYongDLL fresh;
    EXPECT_EQ(fresh.Call4(1, 2, 3, 4, 5), 0) << "nothing resolved: nothing called";

    rg_class_DongTaiDiaoYongDLL libc;
    libc.LoadDll(u"libc.so.6");
    ASSERT_NE(libc.ModuleHandle, nullptr);
    void* loaded = libc.ModuleHandle;
    libc.LoadDll(u"libm.so.6");
    EXPECT_EQ(libc.ModuleHandle, loaded) << "a loaded library stays";
    EXPECT_EQ(libc.DllName, u"libc.so.6");

    libc.ResolveFunction(u"abs", 1);
    EXPECT_EQ(libc.Call4(-42, 0, 0, 0, 0), 42);
    // Only the argument count differs from the call above, so it alone turns 42 into 0.
    libc.ResolveFunction(u"abs", 6);
    EXPECT_EQ(libc.Call4(-42, 0, 0, 0, 0), 0) << "more than five arguments: no call";
    // A failed lookup must clear the earlier address and name, or Call4 could still run abs.
    libc.ResolveFunction(u"no_such_function_here", 1);
    EXPECT_EQ(libc.FunctionAddress, nullptr);
    EXPECT_EQ(libc.Call4(-42, 0, 0, 0, 0), 0);
    EXPECT_TRUE(libc.FunctionName.empty());

    rg_class_DongTaiDiaoYongDLL missing;
    missing.LoadDll(u"libzeltrac-no-such-library.so");
    EXPECT_EQ(missing.ModuleHandle, nullptr);
    missing.ResolveFunction(u"abs", 1);
    EXPECT_EQ(missing.Call4(-1, 0, 0, 0, 0), 0);
    libc.FreeDll();
}

TEST(rg_class_DongTaiDiaoYongDLL, CopiesEqualityAndStreamForm) {
    rg_class_DongTaiDiaoYongDLL a;
    a.LoadDll(u"libc.so.6");
    a.ResolveFunction(u"abs", 1);
    rg_class_DongTaiDiaoYongDLL b = a;  // shares the library without loading it again
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(a.GetClassInfo().name, "rg_VarnixMingLingJi_API::rg_class_DongTaiDiaoYongDLL");
    EXPECT_EQ(b.Call4(-3, 0, 0, 0, 0), 3);
    b.FunctionAddress = nullptr;
    EXPECT_FALSE(a.Equals(b)) << "the handles are part of the value";

    BinaryStream out;
    a.WriteTo(out);
    // Handles as 4-byte zeros, the two texts, the count.
    EXPECT_EQ(out.Buffer().substr(0, 8), ByteBuffer(8, '\0'));
    BinaryStream in(out.Buffer());
    rg_class_DongTaiDiaoYongDLL read;
    ASSERT_TRUE(read.ReadFrom(in));
    EXPECT_EQ(read.ModuleHandle, nullptr) << "a handle is never restored";
    EXPECT_EQ(read.DllName, u"libc.so.6");
    EXPECT_EQ(read.ArgumentCount, 1);
    a.FreeDll();
}

}  // namespace
