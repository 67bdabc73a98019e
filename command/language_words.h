// language_words.h: the command language's keyword tables and the token codes of its statements.
#pragma once

#include "core/objects/keyword.h"
#include "core/objects/member_codes.h"
#include "core/text/function_codes.h"

namespace zolvin {

// Token codes of the statement language: what the statement scanner returns,
// the parser consumes and the evaluator dispatches on. Single characters
// ( ) * + , - . / = ^ are their own codes.
enum TokenCode : int {
    tokenEnd = 0,                         // end of input
    tokenError = 256,                     // the parser's recovery token
    tokenNumber = 257,                    // carries the number (NA for the word NA)
    tokenTypeWord = 258,                  // carries the type code 1401-1420
    tokenElementRef = 259,                // parse-tree node: element reference
    tokenString = 260,                    // carries the literal's symbol
    tokenName = 261,                      // carries the name's symbol
    tokenMemberRequest = 262,             // classify a member name after a dot; never parsed
    tokenScalarMember = memberKindScalar, // 263
    tokenMatrixMember = memberKindObject, // 264
    tokenPairMember = memberKindPair,     // 265
    tokenEol = 266,
    tokenDisplay = 267, // an equals sign that opens a line
    tokenGe = 269,      // >=
    tokenLe = 270,      // <=
    tokenEq = 271,      // ==
    tokenNe = 272,      // <> or ><
    tokenGt = 273,      // >
    tokenLt = 274,      // <
    tokenOr = 275,
    tokenAnd = 276,
    tokenNot = 277,
    tokenGenerator = 278,        // statement-level fill and placement words, code 600-629
    tokenSizedDeclaration = 279, // parse-tree node
    tokenErrorToken = 280,       // a lexical or name error is pending; carries its code
    tokenCall = 281,
    tokenFor = 282,
    tokenIf = 283,
    tokenStep = 284,
    tokenBlockEnd = 285, // carries 1201 ELSE, 1202 ENDIF, 1206 NEXT
    tokenThen = 286,
    tokenTo = 287,
    tokenWhile = 289,
    tokenEmptyStatement = 290, // parse-tree node
    tokenArgumentLink = 291,   // parse-tree node
    tokenFunction = 293,       // takes a parenthesised argument list; carries the function code
    tokenFunction0 = 294,      // takes no argument list; carries the function code
    tokenNegation = functionNegation, // parse-tree node (1525)
};

// The code every command word has in commandWords.
inline constexpr int commandWordCode = 2000;

// The first words that make a line a command for the dispatcher, each with
// code 2000, closed by a terminator with code 0. Built from the dispatcher's
// command table, so the two always hold the same 145 words.
const KeywordEntry *commandWords();

// The words that can open a statement (CALL, FOR, IF, the block ends, the
// type words with code 258 and their type code as subcode, the statement
// generators with code 278), closed by a terminator with code 0. The
// generators come from the function code table (core/text/function_codes.h).
extern const KeywordEntry *const languageWords;

// The words recognised anywhere inside a statement: AND, OR, NOT, STEP, THEN,
// TO, the bare functions and the @-functions with their function codes, the
// function words as the function code table gives them.
extern const KeywordEntry *const functionWords;

// Equation statistics usable as values (code 263 scalar, 264 matrix members).
extern const KeywordEntry equationMemberWords[];

// The number of words of each table, terminator not counted.
int keywordTableSize(const KeywordEntry *table);

} // namespace zolvin
