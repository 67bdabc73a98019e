// evaluate_test_fixture_internal.h: a real workfile with series, a group and the statement
// road from text to evaluation, shared by the statement evaluator's tests.
#pragma once

#include "command/program/execution_handler.h"
#include "command/name_lookup.h"
#include "command/statement/compile_line.h"
#include "command/statement/evaluate_node.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/expression_hook.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_dependency.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

using command_testing::CurrentWorkfileNames;

// An undated workfile of 10 observations with series X (1 .. 10) and Y
// (squares), a group G of X and Y, and one command-line handler whose
// symbols live across the statements a test runs.
class EvaluateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        programState() = ProgramState{};
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installWorkfileNameLookup(&names);
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqUndated, "1", "10"));
        std::vector<double> xs;
        std::vector<double> ys;
        for (int i = 1; i <= 10; ++i) {
            xs.push_back(i);
            ys.push_back(i * i);
        }
        x = named("X", xs);
        y = named("Y", ys);
        g = new series_list();
        g->addNameList(vstring("X Y"), false, true, 1, false, false);
        ASSERT_TRUE(g->rename(vstring("G"), true, true));
    }
    void TearDown() override
    {
        handler.reset();
        wf.reset();
        setCurrentWorkfile(nullptr);
        installWorkfileNameLookup(nullptr);
        installSeriesExpressionHook(nullptr);
        installExpressionHook(nullptr);
        setExpressionFactory(nullptr);
        clearError();
    }

    series *named(const char *name, const std::vector<double> &values)
    {
        auto *made = new series(vstring(name), true, true);
        std::copy(values.begin(), values.end(), made->storage());
        return made;
    }

    // Compiles and evaluates one statement; answers the error code it left
    // (the error stays pending for the test to read, and is cleared by the
    // next run).
    int run(const std::string &text)
    {
        clearError();
        LineRecord record;
        record.kind = lineStatement;
        runStatementLine(*handler, record, vstring(text));
        return errorCode();
    }
    // Runs the statement and expects it to succeed.
    void ok(const std::string &text)
    {
        EXPECT_EQ(run(text), errNone) << text << ": " << errorMessageText().text();
    }
    // The value of "scalar name = expression", NA on failure.
    double valueOf(const std::string &expression)
    {
        if (run("scalar result__ = " + expression) != errNone)
            return naValue;
        return scalar("RESULT__");
    }
    // The text of a string expression shown by a display line.
    std::string shownText(const std::string &expression)
    {
        platform::setStatusText("");
        if (run("= " + expression) != errNone)
            return "error " + std::to_string(errorCode());
        return platform::statusText();
    }

    object *find(const char *name) const
    {
        workfile *current = currentWorkfile();
        return current ? current->findObject(vstring(name), 0, false) : nullptr;
    }
    double scalar(const char *name) const
    {
        const auto *found = dynamic_cast<const Scalar *>(find(name));
        return found ? found->value() : naValue;
    }
    BaseMatrix *matrix(const char *name) const { return dynamic_cast<BaseMatrix *>(find(name)); }
    // Element (row, column), 1-based, of a matrix-family object.
    double element(const char *name, int row, int column) const
    {
        const BaseMatrix *found = matrix(name);
        const double *address = found ? found->elementAddress(column - 1, row - 1) : nullptr;
        return address ? *address : -999;
    }
    // The rows and columns of a matrix-family object.
    std::pair<int, int> shape(const char *name) const
    {
        const BaseMatrix *found = matrix(name);
        return found ? std::pair{found->rowCount(), found->columnCount()} : std::pair{-1, -1};
    }

    CurrentWorkfileNames names;
    std::unique_ptr<workfile> wf;
    std::unique_ptr<ExecutionHandler> handler =
        std::make_unique<ExecutionHandler>(ExecutionHandler::Form::commandLine);
    series *x = nullptr;      // 1 .. 10
    series *y = nullptr;      // 1, 4, .. 100
    series_list *g = nullptr; // X Y
};

} // namespace zolvin
