// linear_restrict_parser.h: `LinearRestrictParser`, the reader of one line of cointegration
// restriction text (B(1,1)=1, A(2,1)=0, ...) into linear forms in the A and B coefficients.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolvin {

// Reads the comma-separated restrictions of one line, each "sum = sum" over
// numbers, the adjustment coefficients A(i,j) and the cointegrating
// coefficients B(i,j), with + - * / and parentheses. Every sub-expression is
// evaluated while it is read as a linear form e0 + e1 x1 + ... + en xn on a
// stack of at most six forms; a product or quotient needs a constant side.
// A(i,j) is position (j-1)*alphaRows + i, B(i,j) alphaRows*alphaColumns +
// (j-1)*betaRows + i. A small recursive-descent reader of its own, not the
// expression compiler; it never touches the error state: a failure is a
// message. Built by its caller on the stack, one per restriction text.
class LinearRestrictParser {
public:
    // Bounds of the first and second index of A and of B.
    LinearRestrictParser(int alphaRows, int alphaColumns, int betaRows, int betaColumns);

    // The line to read next; the scan starts at its beginning.
    void setText(std::string_view line);
    // The next restriction of the line as left side minus right side
    // (coefficientCount + 1 entries: the constant, then one per position):
    // true, or false with `message` set, "empty expression" when the line has
    // no restriction left (a blank line, the end after a comma). Any other
    // message ends the line.
    [[nodiscard]] bool parseRestrictionList(std::vector<double> &form);

    int coefficientCount() const { return coefficientCount_; }
    // The message of the last failure; empty while the restriction is read.
    const std::string &message() const { return message_; }

    // Token kinds.
    enum TokenKind : int {
        plusToken,
        minusToken,
        timesToken,
        divideToken,
        equalsToken,
        commaToken,
        numberToken,
        coefficientToken,
        leftParenthesisToken,
        rightParenthesisToken,
        endToken,
    };

private:
    bool parseRestriction();
    bool parseSum();
    bool parseTerm();
    bool parseFactor();
    bool nextToken();
    // Past blanks; false at the end of the text.
    bool skipBlanks();
    bool readCoefficient(char letter);
    // Reads digits at the scan position as an index; false when none starts there.
    bool readIndex(long long &value, std::string &digits);
    bool fail(const char *text);
    double *form(int index) { return stack_.data() + index * (coefficientCount_ + 1); }
    bool isConstant(const double *entries) const;

    static constexpr int maxDepth = 6;
    int alphaRows_;             // bound of A's first index
    int alphaColumns_;          // bound of A's second index
    int betaRows_;              // bound of B's first index
    int betaColumns_;           // bound of B's second index
    int coefficientCount_;      // n
    std::string text_;          // the line being read
    std::size_t position_ = 0;  // scan position in text_
    bool started_ = false;      // the line's first token has been read
    std::vector<double> stack_; // six forms of n + 1 entries
    int depth_ = 0;             // forms on the stack, 0 .. 6
    int token_ = endToken;      // kind of the current token
    double tokenValue_ = 0.0;   // a number's value, or a coefficient's 1-based position
    std::string message_;       // the last failure
};

} // namespace zolvin
