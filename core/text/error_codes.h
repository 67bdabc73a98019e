// error_codes.h: every error code of the program, named once.
//
// The message text of code c is string 2000 + c of the string table
// (messages.cpp). The third column says how a code is shown:
//   text      its own text at 2000 + c;
//   internal  the codes 200 and 500 to 599, shown as "Internal Error" (2500)
//             followed by the number;
//   none      no text: nothing is shown, or the subject is the whole message.
// A new code is added here, in number order, with its text in messages.cpp.
#pragma once

namespace zolvin {

// clang-format off
#define ZOLVIN_ERROR_CODES(X)                                                                   \
    X(errNone,                     0,     none)     /* no error pending */                      \
    X(errUserBreak,                1,     text)                                                 \
    X(errIllegalCommand,           2,     text)                                                 \
    X(errIllegalVariableList,      3,     text)                                                 \
    X(errOutOfMemory,              4,     text)                                                 \
    X(errFunctionCall,             5,     text)                                                 \
    X(errNotDefined,               6,     text)     /* subject: the name */                     \
    X(errSampleRange,              7,     text)     /* "Range error in SMPL" */                 \
    X(errAlreadyExists,            8,     text)                                                 \
    X(errFileNotFound,             9,     text)     /* "not found on disk"; subject: the path */\
    X(errCannotRenameOrDelete,     11,    text)                                                 \
    X(errEquationTooComplex,       12,    text)                                                 \
    X(errSyntax,                   14,    text)                                                 \
    X(errNearSingular,             15,    text)                                                 \
    X(errSizeMismatch,             16,    text)     /* "Matrix size mismatch" */                \
    X(errIllegalName,              17,    text)                                                 \
    X(errMatrixSize,               19,    text)     /* "Matrix size error" */                   \
    X(errNoWorkfile,               20,    text)                                                 \
    X(errTooManyWorkfiles,         21,    text)                                                 \
    X(errWorkfileNotLoaded,        22,    text)                                                 \
    X(errUnmatchedParenthesis,     23,    text)                                                 \
    X(errNoCoefficients,           24,    text)                                                 \
    X(errNoEquation,               25,    text)                                                 \
    X(errIllegalLagSpecification,  28,    text)                                                 \
    X(errInsufficientObservations, 29,    text)                                                 \
    X(errTooManyArmaTerms,         30,    text)                                                 \
    X(errArmaNotAllowed,           31,    text)                                                 \
    X(errMaNeedsContinuousSample,  32,    text)                                                 \
    X(errInvalidIndex,             33,    text)     /* coefficient or matrix index */           \
    X(errTooManyObservations,      34,    text)                                                 \
    X(errSeasonalFrequency,        35,    text)                                                 \
    X(errIncompleteSpecification,  37,    text)                                                 \
    X(errMissingNotAllowed,        38,    text)                                                 \
    X(errIllegalDate,              39,    text)                                                 \
    X(errPathNotFound,             40,    text)     /* "Path or file not found" */              \
    X(errIllegalSample,            41,    text)                                                 \
    X(errForecastNameIsDependent,  42,    text)                                                 \
    X(errWrongFrequencyInFile,     43,    text)                                                 \
    X(errNotPartOfEquation,        44,    text)     /* subject: the symbol */                   \
    X(errUnableToOpenFile,         46,    text)                                                 \
    X(errReadingFile,              47,    text)                                                 \
    X(errWritingFile,              48,    text)                                                 \
    X(errUnexpectedEndOfFile,      49,    text)                                                 \
    X(errNotWorkfileFormat,        51,    text)                                                 \
    X(errMissingData,              52,    text)                                                 \
    X(errEstimatesNotValid,        53,    text)                                                 \
    X(errTooFewSeriesObservations, 54,    text)                                                 \
    X(errTooManyUniqueValues,      56,    text)     /* detail: cells and the limit */           \
    X(errSampleOutsideRange,       59,    text)                                                 \
    X(errOverflow,                 60,    text)                                                 \
    X(errIllegalFunctionCall,      61,    text)                                                 \
    X(errStackFault,               62,    text)                                                 \
    X(errLossOfPrecision,          63,    text)                                                 \
    X(errLogNonPositive,           64,    text)                                                 \
    X(errIntegerOverflow,          65,    text)     /* "Overflow or Illegal function call" */   \
    X(errDivisionByZero,           66,    text)                                                 \
    X(errSqrtNegative,             67,    text)                                                 \
    X(errFunctionRange,            68,    text)     /* subject: the function */                 \
    X(errNoObjectSelected,         70,    text)     /* "No object is selected " */              \
    X(errIncompletePdl,            71,    text)                                                 \
    X(errDifferentType,            72,    text)                                                 \
    X(errMixedObjectTypes,         73,    text)                                                 \
    X(errZeroVariance,             74,    text)                                                 \
    X(errNeedsSeriesOrGroup,       75,    text)                                                 \
    X(errInsufficientInstruments,  76,    text)                                                 \
    X(errNotWithThisMethod,        77,    text)                                                 \
    X(errVarNoEndogenous,          78,    text)                                                 \
    X(errBatchMode,                80,    text)                                                 \
    X(errImpulseOrder,             81,    text)                                                 \
    X(errImpulseList,              82,    text)     /* subject: the word */                     \
    X(errWrongType,                83,    text)     /* subject: the name */                     \
    X(errNoEquations,              84,    text)                                                 \
    X(errArmaNotInSystems,         85,    text)                                                 \
    X(errNoInstrumentList,         86,    text)                                                 \
    X(errArmaNeedsRegressorList,   87,    text)                                                 \
    X(errParamStatement,           88,    text)                                                 \
    X(errNoObjectSpecified,        91,    text)                                                 \
    X(errCointegrationCount,       92,    text)                                                 \
    X(errRequiresTwoSeries,        93,    text)     /* subject: the view */                     \
    X(errEquationCountMismatch,    94,    text)                                                 \
    X(errNeedsListSpecification,   95,    text)                                                 \
    X(errAddedSeriesHasNA,         96,    text)                                                 \
    X(errNotInEquation,            97,    text)     /* subject: the term */                     \
    X(errOutsideEquationSample,    98,    text)     /* subject: the date */                     \
    X(errSampleHasBreaks,          99,    text)                                                 \
    X(errUnmatchedQuotes,          102,   text)                                                 \
    X(errUnmatchedBraces,          103,   text)                                                 \
    X(errObjectWithoutMethods,     104,   text)                                                 \
    X(errNotAMember,               105,   text)                                                 \
    X(errInvalidJustification,     109,   text)                                                 \
    X(errArgumentOutOfRange,       110,   text)                                                 \
    X(errNegativeRoot,             111,   text)                                                 \
    X(errIndexMissing,             112,   text)                                                 \
    X(errNonPositiveSize,          113,   text)                                                 \
    X(errKroneckerOperand,         114,   text)                                                 \
    X(errRaisedTo,                 115,   text)                                                 \
    X(errResizeNotAllowed,         116,   text)                                                 \
    X(errNotAMatrix,               117,   text)                                                 \
    X(errIndexRange,               119,   text)     /* "Matrix-Vector index is out of range" */ \
    X(errInvalidMatrix,            121,   text)                                                 \
    X(errMaxIterations,            122,   text)                                                 \
    X(errTriangularSize,           124,   text)                                                 \
    X(errTargetSize,               125,   text)     /* "Matrix size error" of a result */       \
    X(errNotSquare,                126,   text)                                                 \
    X(errSizesDiffer,              127,   text)     /* "Sizes do not match in matrix function" */\
    X(errSeriesSetToMatrix,        128,   text)                                                 \
    X(errSampleLength,             129,   text)                                                 \
    X(errLogicalFunction,          130,   text)                                                 \
    X(errGroupColumns,             131,   text)                                                 \
    X(errBadIndex,                 132,   text)     /* "is not a valid index for" */            \
    X(errTwoDimensional,           134,   text)                                                 \
    X(errLagInConversion,          135,   text)                                                 \
    X(errTableNonPositiveSize,     136,   text)     /* "Table given non positive dimension" */\
    X(errStringElement,            137,   text)                                                 \
    X(errNoElements,               138,   text)                                                 \
    X(errIncompleteFileDescription,142,   text)     /* "Incomplete file description..." */      \
    X(errInvalidUpperLeftCell,     143,   text)                                                 \
    X(errNeedsStructuredStorage,   144,   text)                                                 \
    X(errSpreadsheetTooLarge,      147,   text)     /* detail: (n > m columns) */               \
    X(errCompoundWorkbookWrite,    148,   text)                                                 \
    X(errInvalidParseNode,         150,   text)                                                 \
    X(errConvertedTo,              151,   text)                                                 \
    X(errEndsubOutsideSubroutine,  153,   text)                                                 \
    X(errNestedSubroutine,         154,   text)                                                 \
    X(errUnendedBlock,             155,   text)     /* "does not end before the file ends" */   \
    X(errBadArgument,              156,   text)                                                 \
    X(errLineStartsUnset,          157,   text)                                                 \
    X(errNoSource,                 158,   text)                                                 \
    X(errNotConvertible,           163,   text)                                                 \
    X(errNotAVariableName,         166,   text)                                                 \
    X(errNotDefinedOrIllegal,      169,   text)     /* subject: the leading name */             \
    X(errAddedTo,                  170,   text)                                                 \
    X(errSubtractedFrom,           171,   text)                                                 \
    X(errMultipliedBy,             172,   text)                                                 \
    X(errDividedBy,                173,   text)                                                 \
    X(errAssignedTo,               174,   text)                                                 \
    X(errInvalidCoefficient,       175,   text)     /* subject: the reference */                \
    X(errInvalidSystemEquation,    176,   text)     /* subject: the quoted equation */          \
    X(errInvalidParameterType,     178,   text)     /* subject: the parameter */                \
    X(errObjectNotFound,           182,   text)     /* "was not found"; subject: the name */    \
    X(errNoEstimates,              186,   text)                                                 \
    X(errNotAValidView,            187,   text)                                                 \
    X(errInvalidParameter,         188,   text)                                                 \
    X(errNoObjectForMethod,        189,   text)                                                 \
    X(errNonNumericArgument,       193,   text)                                                 \
    X(errInvalidArgument,          194,   text)                                                 \
    X(errTopExecute,               198,   text)                                                 \
    X(errProgramBreak,             199,   text)                                                 \
    X(errNoObject,                 200,   internal) /* an object or interface is missing */     \
    X(errUnrecognizedName,         201,   text)                                                 \
    X(errSolveMatrix,              202,   text)                                                 \
    X(errTransposeMatrix,          203,   text)                                                 \
    X(errEigenSym,                 204,   text)                                                 \
    X(errVectorArgument,           205,   text)                                                 \
    X(errInverseMatrix,            206,   text)                                                 \
    X(errInnerProduct,             208,   text)                                                 \
    X(errNotATable,                209,   text)                                                 \
    X(errIllegalLoopCounter,       210,   text)                                                 \
    X(errTableValue,               211,   text)                                                 \
    X(errUnterminatedStatement,    212,   text)                                                 \
    X(errOutsideLoopOrIf,          213,   text)                                                 \
    X(errMissing,                  214,   text)     /* subject: what is missing */              \
    X(errMoreArgumentsRequired,    215,   text)                                                 \
    X(errTooManyArguments,         216,   text)                                                 \
    X(errComparedWith,             217,   text)                                                 \
    X(errUndefinedSubroutine,      218,   text)     /* subject: the name */                     \
    X(errTooManySubroutines,       219,   text)                                                 \
    X(errInvalidReturn,            220,   text)                                                 \
    X(errIncludedTwice,            221,   text)                                                 \
    X(errProgramInUse,             222,   text)     /* subject: the program */                  \
    X(errFlowFromCommandLine,      224,   text)                                                 \
    X(errNotA,                     225,   text)     /* subject: what is not one */              \
    X(errTypeMismatch,             227,   text)                                                 \
    X(errTextBeforeParameters,     228,   text)     /* subject: the text */                     \
    X(errBreakOutsideLoop,         229,   text)                                                 \
    X(errCallsTooDeep,             230,   text)     /* subject: the subroutine */               \
    X(errSubstitutionTooLong,      231,   text)     /* subject: the variable */                 \
    X(errSeasonalNotPositive,      232,   text)                                                 \
    X(errX11NotReady,              233,   text)                                                 \
    X(errX11NeedsSeries,           234,   text)                                                 \
    X(errUnableToDelete,           235,   text)     /* detail: the path */                      \
    X(errX11TooLong,               236,   text)                                                 \
    X(errHolidayNeedsMultiplicative,237,   text)                                                \
    X(errSlidingSpansTooShort,     238,   text)                                                 \
    X(errEmptySubstitution,        239,   text)                                                 \
    X(errMtosDirection,            240,   text)                                                 \
    X(errStomDirection,            241,   text)                                                 \
    X(errStatementTooLong,         242,   text)                                                 \
    X(errX11Internal,              245,   text)                                                 \
    X(errOperandType,              247,   text)     /* "sent to function which operates on a" */\
    X(errNotInHaverDatabase,       248,   text)     /* subject: the series, detail: the database */\
    X(errHaverLibraryMissing,      249,   text)     /* subject: the library or its setting */  \
    X(errFrequencyMismatch,        250,   text)                                                 \
    X(errDatabaseInaccessible,     251,   text)     /* detail: the database file */            \
    X(errIllFormedTSDHeader,       252,   text)                                                 \
    X(errNoDailySwitches,          253,   text)                                                 \
    X(errPartialWeekend,           254,   text)                                                 \
    X(errWeekdayGaps,              255,   text)                                                 \
    X(errFtpTimeout,               256,   text)     /* detail: what was awaited */            \
    X(errFtpError,                 257,   text)     /* detail: the server's or library's text */\
    X(errRemoteFileNotFound,       258,   text)     /* subject: the remote path */            \
    X(errFtpConnectFailed,         259,   text)                                                 \
    X(errFtpConfiguration,         261,   text)                                                 \
    X(errNoDatabaseNames,          263,   text)     /* detail: the list file's path */        \
    X(errNaInMatrix,               265,   text)                                                 \
    X(errNegativeSkip,             267,   text)                                                 \
    X(errNamesDisagree,            276,   text)                                                 \
    X(errMatrixReadNames,          277,   text)                                                 \
    X(errUnicodeTranslation,       279,   text)                                                 \
    X(errInvalidExcelCell,         280,   text)                                                 \
    X(errBadDistribution,          281,   text)                                                 \
    X(errFillCount,                282,   text)     /* fill items and observations disagree */  \
    X(errNotConvertibleToString,   283,   text)                                                 \
    X(errNoStringArgument,         284,   text)                                                 \
    X(errFillOption,               285,   text)                                                 \
    X(errFillStart,                286,   text)     /* fill: starting observation or date */    \
    X(errX11TooShort,              289,   text)                                                 \
    X(errTableIndex,               290,   text)                                                 \
    X(errX11MonthlyOnly,           291,   text)                                                 \
    X(errConvergenceRange,         294,   text)                                                 \
    X(errIterationRange,           295,   text)                                                 \
    X(errDuplicateDependent,       298,   text)     /* subject: the variable */                 \
    X(errNotImplemented,           400,   text)                                                 \
    X(errTooManyWindows,           401,   text)                                                 \
    X(errRecursiveNeedsOls,        402,   text)                                                 \
    X(errSeasonalNeedsQuarterlyOrMonthly, 403, text)                                            \
    X(errSeasonalNeedsPositive,    404,   text)                                                 \
    X(errSeasonalNeedsFourYears,   405,   text)                                                 \
    X(errResidNotAllowed,          406,   text)                                                 \
    X(errWindowNotEditable,        408,   text)                                                 \
    X(errWorkfileTooLarge,         412,   text)                                                 \
    X(errInsufficientVariation,    413,   text)                                                 \
    X(errLowMemory,                414,   text)                                                 \
    X(errIllegalPath,              415,   text)                                                 \
    X(errNoDependentVariables,     416,   text)                                                 \
    X(errClipboardUnreadable,      418,   text)                                                 \
    X(errMultiplicativeNeedsPositive, 419, text)                                                \
    X(errDifferenceSpecification,  420,   text)                                                 \
    X(errMovingSpecification,      421,   text)                                                 \
    X(errPrintingCancelled,        423,   text)     /* "Printing cancelled" */                  \
    X(errPonOutsideProgram,        424,   text)                                                 \
    X(errCannotLoad,               425,   text)     /* a file kind LOAD and SAVE cannot take */ \
    X(errUnableToNormalize,        426,   text)     /* a left side not solved for it */         \
    X(errEmptyGroupStore,          427,   text)                                                 \
    X(errIllegalLag,               428,   text)                                                 \
    X(errVectorDimension,          429,   text)                                                 \
    X(errNonPositiveArmaLag,       430,   text)                                                 \
    X(errArchContinuousSample,     432,   text)                                                 \
    X(errPrinterDriver,            433,   text)     /* "Unable to load printer driver" */       \
    X(errRandomEffectsCoefficients, 444,  text)                                                 \
    X(errRandomEffectsTerms,       445,   text)                                                 \
    X(errNoIdentifiers,            446,   text)                                                 \
    X(errNeweyWestWeighting,       447,   text)                                                 \
    X(errNoNameProvided,           448,   text)     /* detail: what the name was for */         \
    X(errExplicitNotAllowed,       449,   text)                                                 \
    X(errListHasCoefficients,      450,   text)                                                 \
    X(errSameDestination,          451,   text)                                                 \
    X(errNotExpressionFunction,    452,   text)                                                 \
    X(errNeedsListOrNoArma,        453,   text)                                                 \
    X(errPartialLoad,              456,   text)     /* an object that cannot be loaded */       \
    X(errProcedureNotSupported,    461,   text)                                                 \
    X(errMovingLength,             463,   text)                                                 \
    X(errNoValidObservations,      464,   text)     /* detail: "in equation " + text */         \
    X(errNoFileName,               465,   text)                                                 \
    X(errInvalidOperation,         466,   text)                                                 \
    X(errTooManySubexpressions,    467,   text)                                                 \
    X(errComplexNA,                469,   text)                                                 \
    X(errMergeFrequency,           470,   text)                                                 \
    X(errNegativePower,            471,   text)                                                 \
    X(errForecastOrderedModel,     472,   text)                                                 \
    X(errDateFunctionFrequency,    473,   text)                                                 \
    X(errArmaNotAllowedHere,       474,   text)                                                 \
    X(errReportFrequency,          475,   text)                                                 \
    X(errNoDatabaseSpecified,      476,   text)     /* "No Database was specified" */           \
    X(errDatabase,                 477,   text)     /* "Database Error:" */                     \
    X(errObjectsNotFound,          478,   text)     /* subject: the count; detail: names */    \
    X(errNotOpenDatabase,          479,   text)     /* subject: the name */                     \
    X(errWildcardNotAllowed,       480,   text)                                                 \
    X(errCannotModify,             481,   text)     /* subject: the auto series */              \
    X(errCannotCreateDatabase,     482,   text)     /* "Unable to create database" */           \
    X(errDatabaseExists,           483,   text)     /* "Database already exists: " */           \
    X(errBandwidthTooLarge,        490,   text)     /* detail: the Newey-West suggestion */     \
    X(errNotDatabankFile,          491,   text)     /* subject: the object */                   \
    X(errArchMeanNeedsList,        492,   text)                                                 \
    X(errInternal,                 500,   text)                                                 \
    X(errRecordOverflow,           501,   internal) /* put past a record buffer's capacity */   \
    X(errRecordUnderflow,          502,   internal) /* get past the main part of a record */    \
    X(errEntryNameTooLong,         503,   internal) /* a name too long for a directory entry */ \
    X(errDirectoryIndexRange,      504,   internal) /* an index outside the directory */        \
    X(errDirectoryFull,            509,   internal) /* no free directory entry */               \
    X(errSystemCoefNotFound,       520,   internal) /* detail: the coefficient's name */    \
    X(errSystemArCoefNotFound,     521,   internal) /* detail: the coefficient's name */    \
    X(errFileDoesNotInclude,       550,   internal) /* subject "File does not include " + name */\
    X(errInvalidObjectType,        600,   text)                                                 \
    X(errExpectingType,            601,   text)                                                 \
    X(errPositiveArgument,         603,   text)                                                 \
    X(errProbabilityArgument,      605,   text)                                                 \
    X(errIntegerArgument,          606,   text)                                                 \
    X(errOutsideCensoringLimits,   607,   text)                                                 \
    X(errNoVariance,               608,   text)                                                 \
    X(errBothCensoringIndicators,  609,   text)                                                 \
    X(errCensoringIndicatorValue,  610,   text)                                                 \
    X(errCensoringLimitsOrder,     611,   text)                                                 \
    X(errNonPositiveLikelihood,    612,   text)     /* detail: the observation */               \
    X(errNonPositiveScale,         613,   text)                                                 \
    X(errErrorDistribution,        614,   text)                                                 \
    X(errIndexedTruncation,        615,   text)                                                 \
    X(errFileTypeNotRecognized,    616,   text)                                                 \
    X(errNoSuchSheet,              617,   text)     /* detail: the sheet name */                \
    X(errLimitPointsNotAscending,  618,   text)     /* detail: the limit point's value */       \
    X(errPerfectPrediction,        619,   text)     /* subject: regressor>threshold */          \
    X(errDependentNotInteger,      620,   text)                                                 \
    X(errTooManyCells,             621,   text)     /* subject: cells; detail: the limit */     \
    X(errSquareQuadraticForm,      622,   text)                                                 \
    X(errNoCoefficientCovariance,  623,   text)                                                 \
    X(errNoCategoryStatistics,     624,   text)                                                 \
    X(errTooFewCategories,         625,   text)     /* detail: the number of categories */      \
    X(errTooFewSeries,             626,   text)                                                 \
    X(errTooManyJoined,            627,   text)                                                 \
    X(errTooManyCategories,        628,   text)                                                 \
    X(errLagsNotAllowed,           629,   text)                                                 \
    X(errCannotOverwriteC,         630,   text)                                                 \
    X(errTooManyCoefficients,      631,   text)                                                 \
    X(errUniformLimits,            632,   text)                                                 \
    X(errCannotComputeDerivative,  633,   text)                                                 \
    X(errCannotComputeLikelihood,  634,   text)                                                 \
    X(errEstimatesInvalid,         635,   text)     /* subject: the object kind */              \
    X(errBadEndogenousList,        636,   text)                                                 \
    X(errTakesNoEquationIndex,     638,   text)     /* subject: the member */                   \
    X(errNotEffectsSpecification,  639,   text)                                                 \
    X(errZeroMeanWeights,          640,   text)                                                 \
    X(errNoStartingValues,         641,   text)                                                 \
    X(errUnmatchedBrackets,        701,   text)                                                 \
    X(errIllegalBracketTerm,       702,   text)                                                 \
    X(errNonPositiveCount,         703,   text)     /* detail: the count refused */             \
    X(errMissingValue,             704,   text)                                                 \
    X(errMissingOrNegativeVariance, 705,  text)                                                 \
    X(errNotAllowed,               706,   text)     /* subject: what is not allowed */          \
    X(errRandomNotAllowed,         707,   text)                                                 \
    X(errInvalidSpecification,     711,   text)     /* "Invalid or duplicate specification" */  \
    X(errInvalidLagsOrLeads,       712,   text)                                                 \
    X(errIllegalSpecification,     713,   text)     /* detail: what is missing */               \
    X(errNonlinearSpecification,   714,   text)     /* subject: "Specification " */             \
    X(errOverwritesOriginal,       715,   text)     /* detail: what would be overwritten */     \
    X(errNameCountMismatch,        716,   text)                                                 \
    X(errDuplicateName,            717,   text)                                                 \
    X(errForecastOutsideSample,    718,   text)                                                 \
    X(errNoForecastOutput,         719,   text)                                                 \
    X(errForecastHorizon,          720,   text)                                                 \
    X(errNoErrorVariances,         721,   text)                                                 \
    X(errGmmOnlyIteration,         730,   text)     /* mode E with a method other than GMM */   \
    X(errOnlyInVec,                800,   text)     /* subject: the member */                   \
    X(errDatabaseNotFound,         801,   text)     /* "Database not found:" */                 \
    X(errObjectAlreadyExists,      802,   text)     /* "Object already exists" (file store) */  \
    X(errPasswordsDiffer,          803,   text)     /* the password typed again differs */      \
    X(errInvalidEquationNumber,    804,   text)                                                 \
    X(errNotASeries,               805,   text)                                                 \
    X(errFrequencyOption,          806,   text)     /* detail: the letters */                   \
    X(errPercentChangeFrequency,   807,   text)                                                 \
    X(errGraphicsOverflow,         822,   text)                                                 \
    X(errConversionNotAllowed,     823,   text)                                                 \
    X(errErrorIn,                  825,   text)     /* the detail says what */                  \
    X(errDatabaseNameInUse,        827,   text)     /* detail: the alias */                     \
    X(errInconsistentWildcards,    828,   text)                                                 \
    X(errIllegalDatabaseName,      829,   text)     /* subject: the name */                     \
    X(errArchMissingObservations,  830,   text)                                                 \
    X(errGraphOption,              831,   text)     /* detail: the word */                      \
    X(errGraphElementParameter,    832,   text)                                                 \
    X(errGraphColour,              833,   text)                                                 \
    X(errGraphSymbol,              834,   text)                                                 \
    X(errGraphLinePattern,         835,   text)                                                 \
    X(errGraphHatch,               836,   text)                                                 \
    X(errGraphAxis,                837,   text)                                                 \
    X(errGraphType,                838,   text)                                                 \
    X(errScaleOption,              839,   text)                                                 \
    X(errLegendOption,             840,   text)                                                 \
    X(errBadLineShade,             841,   text)     /* "Bad Line/Shade specification" */        \
    X(errNoEquationsFound,         844,   text)     /* detail: the linked name */               \
    X(errDateScaleOption,          846,   text)                                                 \
    X(errControlIsEndogenous,      847,   text)     /* subject: the control */                  \
    X(errTargetIsExogenous,        848,   text)     /* subject: the target */                   \
    X(errControlIncomplete,        849,   text)     /* subject: what is missing */              \
    X(errExogenousHasNoEquation,   850,   text)                                                 \
    X(errBaselineNotFound,         851,   text)     /* detail: the names */                     \
    X(errScenarioNotFound,         853,   text)     /* detail: "- " and the name */             \
    X(errBadSolveOption,           854,   text)     /* detail: the option */                    \
    X(errStochasticWithLeads,      855,   text)                                                 \
    X(errBadArmaSpecification,     856,   text)                                                 \
    X(errScenarioExists,           870,   text)     /* detail: "- " and the name */             \
    X(errIllegalScenarioAlias,     871,   text)     /* detail: the alias */                     \
    X(errScenarioProtected,        872,   text)                                                 \
    X(errNoScenario,               873,   text)                                                 \
    X(errNotStackedGroup,          874,   text)     /* detail: the token */                     \
    X(errStackedInstrumentCount,   875,   text)     /* detail: the token */                     \
    X(errStackedInstrumentsInGmm,  876,   text)     /* detail: the token */                     \
    X(errNotAvailable,             950,   text)     /* a feature this version does not have */  \
    X(errMessageInSubject,         998,   none)     /* the subject is the whole message */      \
    X(errSilent,                   999,   none)     /* stops the command without a message */   \
    X(errInvalidChecksum,          1000,  text)     /* an encrypted program file */             \
    X(errEncryptedProgram,         1001,  text)     /* printing or showing an encrypted program */\
    X(errAddFactorIsVariable,      1004,  text)     /* subject: the add factor */               \
    X(errLaggedEndogenous,         1005,  text)     /* subject: the variable */                 \
    X(errNoControlInterval,        1007,  text)     /* detail: a pending message */             \
    X(errNotModelVariable,         1011,  text)     /* subject: the name */                     \
    X(errUnrecognizedOption,       1014,  text)     /* subject: the word; detail: the command */\
    X(errIllegalAddFactor,         1016,  text)                                                 \
    X(errModelHasErrors,           1017,  text)                                                 \
    X(errEndogenousElsewhere,      1018,  text)     /* subject: the variable */                 \
    X(errNotEndogenous,            1019,  text)     /* subject: the name */                     \
    X(errMultipleAddFactors,       1020,  text)     /* subject: "for " and the variable */      \
    X(errNoRegistryAlias,          1021,  text)     /* Add to Registry without an alias */      \
    X(errNoEndogenousVariable,     1022,  text)                                                 \
    X(errConvergenceNotAchieved,   1023,  text)                                                 \
    X(errNoSolveObservations,      1024,  text)                                                 \
    X(errNoOutputFileName,         1025,  text)     /* output redirected to a file of no name */\
    X(errIllegalInnovation,        1026,  text)                                                 \
    X(errStochasticToActuals,      1027,  text)                                                 \
    X(errActiveScenarioProtected,  1028,  text)                                                 \
    X(errSameScenarios,            1029,  text)                                                 \
    X(errDestinationProtected,     1030,  text)                                                 \
    X(errNoRootFound,              1031,  text)     /* detail: a pending message */             \
    X(errNoAddFactor,              1032,  text)                                                 \
    X(errNoAddFactorEquations,     1033,  text)                                                 \
    X(errHomePageNotOpened,        1034,  text)                                                 \
    X(errPathDoesNotExist,         1035,  text)     /* subject: the folder */                   \
    X(errDeletedSeries,            1036,  text)     /* subject: the group */                    \
    X(errSampleNotSpecified,       1037,  text)                                                 \
    X(errForecastNameMissing,      1038,  text)                                                 \
    X(errNoUnlinkEquations,        1039,  text)                                                 \
    X(errTooManyModelEquations,    1043,  text)                                                 \
    X(errModelLinkCycle,           1044,  text)     /* subject: the link; detail: the chain */  \
    X(errProcedureNeedsContinuousSample, 1056, text)                                            \
    X(errX12TooLong,               1100,  text)                                                 \
    X(errX12Reported,              1101,  text)                                                 \
    X(errX12TableMissing,          1102,  text)     /* subject: the path */                     \
    X(errX12BaseName,              1103,  text)                                                 \
    X(errX12ArimaAndAutomatic,     1104,  text)                                                 \
    X(errX12SpansAndHistory,       1105,  text)                                                 \
    X(errVarNeedsLag,              1106,  text)                                                 \
    X(errLagLengthVarOnly,         1108,  text)                                                 \
    X(errLagLengthNotPositive,     1109,  text)                                                 \
    X(errPortmanteauLagOrder,      1110,  text)                                                 \
    X(errOutsideProgramStart,      1111,  none)     /* subject: the whole message */            \
    X(errNoRestrictionText,        1112,  text)                                                 \
    X(errRestrictionsDependent,    1113,  text)                                                 \
    X(errTooManyVarEndogenous,     1114,  text)                                                 \
    X(errBadlyScaled,              1116,  text)                                                 \
    X(errX12OutlierOutsideSample,  1117,  text)                                                 \
    X(errX12RampDates,             1118,  text)                                                 \
    X(errSeasonalGraphFrequency,   1119,  text)                                                 \
    X(errResampleSameSeries,       1120,  text)                                                 \
    X(errResampleSameGroup,        1121,  text)                                                 \
    X(errX12EstimationSample,      1122,  text)                                                 \
    X(errCannotCreateFolder,       1123,  text)     /* detail: the folder and the reason */     \
    X(errSeasonalGraphTooShort,    1124,  text)                                                 \
    X(errPcompTooFewSeries,        1125,  text)                                                 \
    X(errPcompTooManyComponents,   1126,  text)                                                 \
    X(errNotValidX12Path,          1127,  text)     /* subject: the folder */                   \
    X(errTempPathTooLong,          1129,  text)                                                 \
    X(errDifferenceOrder,          1130,  text)                                                 \
    X(errDeterministicTerms,       1131,  text)     /* detail: the test */                      \
    X(errLagRange,                 1133,  text)                                                 \
    X(errIntegratedCount,          1134,  text)                                                 \
    X(errSpectralBandwidth,        1135,  text)                                                 \
    X(errTramoTooLong,             1150,  text)                                                 \
    X(errTramoFrequency,           1151,  text)                                                 \
    X(errTramoRegPairs,            1152,  text)                                                 \
    X(errTramoOrderNegative,       1153,  text)                                                 \
    X(errTramoHorizonNegative,     1154,  text)                                                 \
    X(errSeatsOrderLimit,          1155,  text)                                                 \
    X(errTramoRegName,             1156,  text)                                                 \
    X(errTramoIlong,               1157,  text)                                                 \
    X(errTramoRegressorName,       1158,  text)     /* subject: the name */                     \
    X(errTramoNserMissing,         1159,  text)                                                 \
    X(errTramoNserMismatch,        1160,  text)                                                 \
    X(errTramoIuserOne,            1161,  text)                                                 \
    X(errTramoIlongMissing,        1162,  text)                                                 \
    X(errRunsTooDeep,              1190,  text)     /* subject: the program run */              \
    X(errNoRecordWriter,           9090,  none)     /* a class without a record */              \
    X(errAbstractRecord,           10001, none)     /* record code asked of the abstract base */
// clang-format on

enum ErrorCode : int {
// Turns one row of the list into one enumerator and drops the third column, which has no place in
// an enum. The number is written out as an explicit value, so the gaps in the list survive and a
// row put in the middle shifts no other code: errFileNotFound is 9 and the next row,
// errCannotRenameOrDelete, is 11, where implicit counting would have made it 10. A misspelt third
// column goes unnoticed in this expansion and stops the build only at errorCodeTable, where it is
// pasted after ErrorTextKind::.
#define ZOLVIN_ERROR_ENUMERATOR(name, number, shown) name = number,
    // Each row expands to "name = number,"; the comma left after the last one is allowed in an
    // enumerator list. The enum is unscoped, so the names land directly in namespace zolvin and
    // convert to int without a cast. A name used twice stops the build, but a number used twice
    // compiles and makes two names equal, so a new row needs a number not yet taken. In the list,
    // each row but the last ends in a backslash, and remarks must be block comments: lines are
    // joined before comments are removed, so a // remark would swallow the rows after it.
    ZOLVIN_ERROR_CODES(ZOLVIN_ERROR_ENUMERATOR)
#undef ZOLVIN_ERROR_ENUMERATOR
};

// How the message of a code is shown (see the list above).
enum class ErrorTextKind { text, internal, none };

// One row of the list as data that can be read at run time or in a constant expression. It is an
// aggregate filled by position from {#name, number, ErrorTextKind::shown}, so the order of the
// fields must match the order in ZOLVIN_ERROR_ENTRY: the row of errNoObject becomes
// {"errNoObject", 200, ErrorTextKind::internal}. A field added at the end without a change to that
// macro would compile and be zero in every entry of the table. The type must also stay usable in
// constant expressions, because errorCodeTable is constexpr.
struct ErrorCodeEntry {
    // The enumerator's own spelling, made by the preprocessor's # operator, so renaming a row
    // changes it together with the enumerator. It identifies the code to a programmer and is not
    // the message text, which is found through the number. In errorCodeTable it points to a string
    // literal, which lasts as long as the program and must be neither freed nor written to.
    // Compare it by content, as with strcmp: == on two such pointers compares addresses.
    const char *name;
    // Equal to the enumerator of the same row, since both are expanded from the same number, but
    // held as a plain int: going back to ErrorCode takes a cast. It is not the entry's index in
    // the table. The two agree from 0 to 9 and then part, as entry 10 holds code 11, so finding a
    // code means searching the entries. The entries stand in the order of the rows, and the
    // compiler does not check that the numbers rise, so a search that relies on sorted codes
    // depends on new rows being put in their place.
    int code;
    // Taken from the row's third column and not worked out from the number, so code that needs the
    // kind should read it here and not test a range. For example, 501 is marked internal, so its
    // message is string 2500 followed by 501 and not a string 2501, while 500 is marked text and
    // its own string, 2000 + 500, is that same 2500. A row marked none, such as errSilent, has no
    // string to look up, so a check that each code has its text must pass over such entries.
    ErrorTextKind shown;
};

// Every code in number order, for the checks that walk them all.
inline constexpr ErrorCodeEntry errorCodeTable[] = {
#define ZOLVIN_ERROR_ENTRY(name, number, shown) {#name, number, ErrorTextKind::shown},
    ZOLVIN_ERROR_CODES(ZOLVIN_ERROR_ENTRY)
#undef ZOLVIN_ERROR_ENTRY
};

} // namespace zolvin
