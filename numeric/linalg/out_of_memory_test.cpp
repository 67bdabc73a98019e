// out_of_memory_test.cpp: the linear algebra and the matrix classes when memory runs out: every
// failing allocation (standard-library scratch, object storage, a size beyond memory) ends the
// routine with error 4 and leaves the program able to go on.
#include "numeric/matrix/matrix.h"

#include "core/memory/allocator.h"
#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/memory/virtual_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// The failure switch of the standard library's allocations in this test
// binary: while failFrom is positive, the failFrom-th request counted from
// the switching on, and every one after it, throws std::bad_alloc.
namespace {
long failFrom = 0;
long requestsSinceSwitch = 0;
} // namespace

// Every unaligned form is replaced, so that no block crosses between these
// and the library's (or the sanitizer's) own.
void *operator new(std::size_t size)
{
    if (failFrom > 0 && ++requestsSinceSwitch >= failFrom)
        throw std::bad_alloc();
    if (void *block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

// GCC takes the free of a block from the operator new above for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void *block) noexcept
{
    std::free(block);
}

void operator delete[](void *block) noexcept
{
    std::free(block);
}

void operator delete(void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void *block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete(void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}

void operator delete[](void *block, const std::nothrow_t &) noexcept
{
    std::free(block);
}

#pragma GCC diagnostic pop

namespace zolvin {
namespace {

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        failFrom = 0;
        platform::failCommitsFrom(0);
        clearError();
    }
};

// Makes the standard library's allocations fail from the n-th on.
void failAllocationsFrom(long n)
{
    requestsSinceSwitch = 0;
    failFrom = n;
}

// An n x n matrix with a dominant diagonal (regular, well conditioned,
// symmetric): 4 + n on the diagonal, 1 / (1 + |i - j|) elsewhere.
std::unique_ptr<Matrix> regularMatrix(int n)
{
    auto m = std::make_unique<Matrix>(n, n);
    for (int col = 0; col < n; ++col)
        for (int row = 0; row < n; ++row)
            m->column(col)[row] = row == col ? 4.0 + n : 1.0 / (1 + std::abs(row - col));
    return m;
}

// The same as a sym.
std::unique_ptr<TriangularMatrix> regularSym(int n)
{
    return std::unique_ptr<TriangularMatrix>(
        Matrix::copyLowerToTriangular(*regularMatrix(n), nullptr, false));
}

// One routine of the table: builds its operands, calls arm() right before
// the operation, and runs it.
struct Operation {
    const char *name;
    std::function<void(const std::function<void()> &arm)> run;
};

const std::vector<Operation> &operations()
{
    // Above 31744 bytes object storage comes in ranges of its own, committed
    // for it: n = 64 makes every square matrix one.
    constexpr int n = 64;
    static const std::vector<Operation> table = {
        {"inverse",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             std::unique_ptr<Matrix>(a->inverse());
         }},
        {"invertInPlace",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             a->invertInPlace();
         }},
        {"determinant",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             (void)a->determinant();
         }},
        {"isSingular",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             (void)a->isSingular();
         }},
        {"solveSystem",
         [](auto &arm) {
             auto a = regularMatrix(n);
             Vector b(n);
             Vector x(n);
             b.fill(1.0);
             arm();
             a->solveSystem(b, x);
         }},
        {"rank",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             (void)a->rank(-1.0);
         }},
        {"singularValueDecomposition",
         [](auto &arm) {
             auto x = regularMatrix(n);
             Vector s(n);
             Matrix v(n, n);
             arm();
             singularValueDecomposition(*x, s, v);
         }},
        {"norm 2 and condition number",
         [](auto &arm) {
             auto a = regularMatrix(n);
             arm();
             (void)a->norm(2);
             (void)a->conditionNumber(1);
         }},
        {"generalEigenvalues",
         [](auto &arm) {
             auto a = regularMatrix(n);
             Matrix result(2, n);
             arm();
             a->generalEigenvalues(result, true);
         }},
        {"solvePseudoInverse",
         [](auto &arm) {
             auto a = regularMatrix(n);
             Matrix b(2, n);
             Matrix c(2, n);
             b.fill(1.0);
             arm();
             a->solvePseudoInverse(b, c);
         }},
        {"symmetricEigen",
         [](auto &arm) {
             auto a = regularMatrix(n);
             Vector values(n);
             Matrix vectors(n, n);
             arm();
             a->symmetricEigen(values, vectors);
         }},
        {"sym inverse and invertInPlace",
         [](auto &arm) {
             auto s = regularSym(n);
             arm();
             std::unique_ptr<TriangularMatrix>(s->inverse());
             s->invertInPlace();
         }},
        {"sym choleskyFactor and solveSymmetric",
         [](auto &arm) {
             auto s = regularSym(n);
             auto a = regularMatrix(n);
             Vector b(n);
             Vector x(n);
             b.fill(1.0);
             arm();
             std::unique_ptr<Matrix>(s->choleskyFactor(nullptr));
             a->solveSymmetric(b, x);
             a->invertSymmetricInPlace();
         }},
        {"sym norm, rank, condition number, solve",
         [](auto &arm) {
             auto s = regularSym(n);
             Vector b(n);
             Vector x(n);
             b.fill(1.0);
             arm();
             (void)s->norm(1);
             (void)s->rank(-1.0);
             (void)s->conditionNumber(1);
             s->solveSystem(b, x);
         }},
        {"covariances and statistics",
         [](auto &arm) {
             auto a = regularMatrix(n);
             auto s = regularSym(n);
             Matrix lagged;
             arm();
             std::unique_ptr<TriangularMatrix>(a->covarianceOfColumns());
             std::unique_ptr<TriangularMatrix>(a->correlationOfColumns());
             (void)a->median();
             (void)s->variance();
             (void)s->quantile(0.25, 0.0, 1);
             a->laggedCovariance(lagged, 1);
         }},
        {"products",
         [](auto &arm) {
             auto a = regularMatrix(n);
             auto s = regularSym(n);
             auto small = regularMatrix(2);
             Vector x(n);
             Vector y(n);
             x.fill(1.0);
             arm();
             std::unique_ptr<TriangularMatrix>(a->crossProduct(nullptr));
             std::unique_ptr<TriangularMatrix>(s->crossProduct(nullptr));
             std::unique_ptr<Matrix>(a->kroneckerProduct(*small, nullptr));
             std::unique_ptr<Matrix>(s->kroneckerProduct(*small, nullptr));
             Matrix::multiplyVector(*a, x, y);
             Matrix::multiplyTransposedVector(*a, x, y);
         }},
        {"resize keeping the elements and transposeInPlace",
         [](auto &arm) {
             auto a = regularMatrix(n);
             auto s = regularSym(n);
             arm();
             a->resize(n + 1, n + 2, 0.0, true);
             s->resizeOrder(n + 1, 0.0, true);
             a->transposeInPlace();
         }},
    };
    return table;
}

// Runs an operation with the n-th and every later allocation failing
// (failFromN(n) sets the switch), for n = 1, 2, ... until a run ends without
// an error: every run before ends with error 4 pending, and no crash.
// reachedN(n) tells whether a run met a failure; one that did cannot succeed.
void walkFailures(const Operation &operation, const std::function<void(long)> &failFromN,
                  const std::function<bool(long)> &reachedN)
{
    for (long n = 1; n <= 10000; ++n) {
        clearError();
        operation.run([&] { failFromN(n); });
        const bool reached = reachedN(n);
        failFrom = 0;
        platform::failCommitsFrom(0);
        const int code = errorCode();
        clearError();
        if (code == errNone) {
            EXPECT_FALSE(reached) << operation.name << " succeeded with allocation " << n
                                  << " failing";
            return;
        }
        EXPECT_EQ(code, errOutOfMemory) << operation.name << ", allocation " << n << " failing";
    }
    ADD_FAILURE() << operation.name << " never ran to its end";
}

TEST_F(OutOfMemory, EveryFailingScratchAllocationIsError4)
{
    for (const Operation &operation : operations())
        walkFailures(operation, failAllocationsFrom,
                     [](long n) { return requestsSinceSwitch >= n; });
}

TEST_F(OutOfMemory, EveryFailingStorageCommitIsError4)
{
    // Object storage comes from the program's allocator, which answers a
    // refused commit with error 4 and a null block.
    for (const Operation &operation : operations())
        walkFailures(
            operation, [](long n) { platform::failCommitsFrom(static_cast<int>(n)); },
            [](long) { return false; });
}

TEST_F(OutOfMemory, HugeShapesAreError4AndLeaveAUsableObject)
{
    // 100000 x 100000 doubles are beyond what one block can hold.
    Matrix huge(100000, 100000);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    EXPECT_EQ(huge.columnCount(), 0);
    EXPECT_EQ(huge.rowCount(), 0);
    clearError();
    huge.resize(2, 3, 1.5, false);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(huge.storedElementCount(), 6);
    EXPECT_EQ(huge.column(1)[2], 1.5);

    // A resize that cannot be had keeps shape and elements.
    Matrix kept(2, 2);
    kept.column(1)[0] = 7.0;
    kept.resize(100000, 100000, 0.0, true);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
    EXPECT_EQ(kept.columnCount(), 2);
    EXPECT_EQ(kept.rowCount(), 2);
    EXPECT_EQ(kept.column(1)[0], 7.0);

    TriangularMatrix sym(3);
    *sym.elementAddress(0, 2) = 5.0;
    sym.resizeOrder(100000, 0.0, true);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
    EXPECT_EQ(sym.order(), 3);
    EXPECT_EQ(*sym.elementAddress(0, 2), 5.0);
}

TEST_F(OutOfMemory, KroneckerShapeBeyondAnIntIsError4)
{
    // 65536 x 65537 columns wrap an int to 65536: the product would have
    // been written far beyond a one-row result of that many columns.
    Matrix a(65536, 1);
    Matrix b(65537, 1);
    ASSERT_FALSE(errorPending());
    std::unique_ptr<Matrix> product(a.kroneckerProduct(b, nullptr));
    EXPECT_EQ(product, nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
}

TEST(OutOfMemoryDeathTest, ScratchBeyondTheAddressSpaceIsError4AndWorkGoesOn)
{
    if (usesMallocAllocator)
        GTEST_SKIP() << "the sanitizer's allocator stops the process instead of throwing";
    // In a child process whose address space may grow by 64 MB: the
    // pseudo-inverse of one row of 20000 needs V, 20000 x 20000 doubles
    // (3.2 GB). It fails with error 4; then a small inverse runs.
    EXPECT_EXIT(
        {
            clearError();
            Matrix row(20000, 1);
            row.fill(1.0);
            Matrix rightHandSide(1, 1);
            Matrix solution(1, 20000);
            if (!platform::limitAddressSpaceGrowth(64 << 20))
                std::_Exit(2);
            row.solvePseudoInverse(rightHandSide, solution);
            const int first = errorCode();
            clearError();
            std::unique_ptr<Matrix> inverse(regularMatrix(3)->inverse());
            std::_Exit(first == errOutOfMemory && inverse && !errorPending() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zolvin
