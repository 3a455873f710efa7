// The version both programs report (--version, and the exports' CREATED-BY and PROGRAMVERSION).
#pragma once

static const char ProgramVersion[] = "1.0";
