// sample_command.h: SMPL, which sets the current workfile's sample or a sample object.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// SMPL text: sets the target from the sample text (date pairs, @FIRST,
// @LAST, @ALL, a sample object's name, an IF condition). The target is the
// context object when that is a sample object, else the current workfile's
// sample. Without a text the sample dialog (template "SampleOb" for a
// context sample, else "Sample") offers the target's text; where no dialog
// can be shown (a program, or input that is not a terminal) that is error
// 80; Cancel changes nothing. After the dialog, when the target is a context
// sample whose first option byte (the dialog's "Set workfile sample equal to
// this." box) is set, the workfile sample becomes a copy of it. The workfile
// is marked modified. Errors: 20 without a workfile; the parser's (7 a bad
// range, 39 a bad date, 6 an unknown sample name, 500 while no expression
// compiler reads IF conditions), the target then unchanged.
void sampleCommand(CommandInterpreter &interpreter, int flag);

} // namespace zolvin
