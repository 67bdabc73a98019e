// statement_test_fixture_internal.h: the workfile and helpers the statement-language tests share:
// a few named objects, a group-like object with data members, and readable token and tree texts.
#pragma once

#include "command/program/execution_handler.h"
#include "command/language_words.h"
#include "command/statement/my_scan.h"
#include "command/statement/node.h"
#include "command/program/symbol_table.h"
#include "command/testing/fake_workfile.h"
#include "core/objects/object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace zolvin {

// An object with the data members a group has, and one that takes two arguments.
class MemberTableObject final : public object {
public:
    const KeywordEntry *dataMemberTable() const override
    {
        static const KeywordEntry members[] = {
            {"@COUNT", 1527, tokenScalarMember},
            {"@NAME", 1327, tokenMatrixMember},
            {"@PAIR", 1600, tokenPairMember},
            {nullptr, memberCodeUnknown, 0},
        };
        return members;
    }
};

// A command-line handler over a workfile holding series X, matrices A, B and
// M, scalars S and FOR, and a group G with data members.
class StatementTest : public ::testing::Test {
protected:
    StatementTest()
    {
        clearError();
        workfile.add("X", typeSeries);
        workfile.add("A", typeMatrix);
        workfile.add("B", typeMatrix);
        workfile.add("M", typeMatrix);
        workfile.add("S", typeScalar);
        workfile.add("FOR", typeScalar);
        workfile.add("G", typeGroup, false, &group);
    }
    ~StatementTest() override { clearError(); }

    // The literal's text: its symbol's name without "SLITERAL*" and the final "*".
    static std::string literalText(const Symbol *symbol)
    {
        if (!symbol)
            return "?";
        const std::string name = symbol->name.toStdString();
        return name.substr(9, name.size() - 10);
    }

    // A token as the tests write it: NAME(X), NUMBER(2), STRING(A B), "(" ...
    static std::string tokenText(int token, const TokenValue &value)
    {
        std::ostringstream out;
        const auto symbolName = [&value] {
            return value.symbol ? value.symbol->name.toStdString() : std::string("?");
        };
        switch (token) {
        case tokenNumber:
            out << "NUMBER(";
            if (isNA(value.number))
                out << "NA";
            else
                out << value.number;
            out << ')';
            break;
        case tokenString:
            out << "STRING(" << literalText(value.symbol) << ')';
            break;
        case tokenName:
            out << "NAME(" << symbolName() << ')';
            break;
        case tokenScalarMember:
            out << "SCALARMEMBER(" << symbolName() << ')';
            break;
        case tokenMatrixMember:
            out << "MATRIXMEMBER(" << symbolName() << ')';
            break;
        case tokenPairMember:
            out << "PAIRMEMBER(" << symbolName() << ')';
            break;
        case tokenTypeWord:
            out << "TYPEWORD(" << value.code << ')';
            break;
        case tokenGenerator:
            out << "GENERATOR(" << value.code << ')';
            break;
        case tokenFunction:
            out << "FUNCTION(" << value.code << ')';
            break;
        case tokenFunction0:
            out << "FUNCTION0(" << value.code << ')';
            break;
        case tokenBlockEnd:
            out << "BLOCKEND(" << value.code << ')';
            break;
        case tokenErrorToken:
            out << "ERRORTOKEN(" << value.code << ')';
            break;
        default:
            out << wordOf(token);
        }
        return out.str();
    }

    // A tree as the tests write it: a number or NA; a string in quotes; a name
    // with [subtype,flags] unless it is an undeclared name that is no target;
    // any other node as (kind[:symbol] children...).
    static std::string treeText(const Node *node)
    {
        if (!node)
            return "null";
        std::ostringstream out;
        if (node->kind == nodeNumber && node->children.empty()) {
            if (isNA(node->value))
                out << "NA";
            else
                out << node->value;
            return out.str();
        }
        if (node->kind == nodeStringLiteral)
            return '"' + literalText(node->symbol) + '"';
        if (node->kind == nodeName) {
            out << (node->symbol ? node->symbol->name.toStdString() : "?");
            if (node->subtype != subtypeUndeclared || node->flags != 0)
                out << '[' << node->subtype << ',' << node->flags << ']';
            return out.str();
        }
        out << '(' << node->kind;
        if (node->symbol)
            out << ':' << node->symbol->name.toStdString();
        for (const auto &child : node->children)
            out << ' ' << treeText(child.get());
        out << ')';
        return out.str();
    }

    FakeWorkfile workfile;
    MemberTableObject group;
    ExecutionHandler handler{ExecutionHandler::Form::commandLine};

private:
    static std::string wordOf(int token)
    {
        switch (token) {
        case tokenEnd:
            return "END";
        case tokenEol:
            return "EOL";
        case tokenDisplay:
            return "DISPLAY";
        case tokenGe:
            return "GE";
        case tokenLe:
            return "LE";
        case tokenEq:
            return "EQ";
        case tokenNe:
            return "NE";
        case tokenGt:
            return "GT";
        case tokenLt:
            return "LT";
        case tokenOr:
            return "OR";
        case tokenAnd:
            return "AND";
        case tokenNot:
            return "NOT";
        case tokenCall:
            return "CALL";
        case tokenFor:
            return "FOR";
        case tokenIf:
            return "IF";
        case tokenStep:
            return "STEP";
        case tokenThen:
            return "THEN";
        case tokenTo:
            return "TO";
        case tokenWhile:
            return "WHILE";
        default:
            return token > 0 && token < 128 ? std::string(1, static_cast<char>(token))
                                            : "TOKEN" + std::to_string(token);
        }
    }
};

} // namespace zolvin
