// table_statement_tables.h: installs the tables the statement language's
// table statements work on (frozen tables of the workfile).
#pragma once

namespace zolvin {

void installTableStatementTables();

} // namespace zolvin
