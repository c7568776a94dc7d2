#include "window/FormConfigZudured.h"

void TFormConfigZudured::readPageCommand(uint8_t page)
{
    Bench.readPage(page);
}

void TFormConfigZudured::writePageCommand(uint8_t page, const QString &name, const QString &errorLine)
{
    // The question comes before the write's progress dialog, never under it.
    if (!confirmPageWrite(page))
        return;
    runCommand(QStringLiteral("BIN Write"), {{name, Workbench::BlocksPerPage,
                                              [this, page, errorLine] { Bench.writePage(page, errorLine); }}});
}

void TFormConfigZudured::readAsciiPage()
{
    runCommand(QStringLiteral("BIN Read"), {{QStringLiteral("character set page"), Workbench::BlocksPerPage,
                                             [this] { readPageCommand(AsciiTabPage); }}});
}

void TFormConfigZudured::readProgramPage()
{
    runCommand(QStringLiteral("BIN Read"), {{QStringLiteral("display program page"), Workbench::BlocksPerPage,
                                             [this] { readPageCommand(ProgramPage); }}});
}

// The question about changes the read would replace comes before the
// progress dialog, never under it.
void TFormConfigZudured::MAsciiReadClick()
{
    if (confirmReplace(replacement({AsciiTabPage}), QStringLiteral("the display's page")))
        readAsciiPage();
}

void TFormConfigZudured::MStringsReadClick()
{
    if (confirmReplace(replacement({ProgramPage}), QStringLiteral("the display's page")))
        readProgramPage();
}

void TFormConfigZudured::MAsciiWriteClick()
{
    writePageCommand(AsciiTabPage, QStringLiteral("character set page"), QStringLiteral("Error send block Ascii !!!"));
}

void TFormConfigZudured::MStringsWriteClick()
{
    writePageCommand(ProgramPage, QStringLiteral("display program page"), QStringLiteral("Error send block string !!!"));
}

void TFormConfigZudured::MReadAllClick()
{
    // One question for both pages.
    if (!confirmReplace(replacement({AsciiTabPage, ProgramPage}), QStringLiteral("the display's pages")))
        return;
    // Each step is a complete device operation; after it, a failure adds
    // the step's own line, and the next step runs, unless the operator
    // stopped the command or the link could not be opened.
    QList<CommandStep> steps;
    for (const Workbench::ReadAllStep &step : Workbench::readAllSteps()) {
        void (TFormConfigZudured::*operation)() = nullptr;
        switch (step.part) {
        case Workbench::ReadAllPart::Params: operation = &TFormConfigZudured::MParamReadClick; break;
        case Workbench::ReadAllPart::CharsetPage: operation = &TFormConfigZudured::readAsciiPage; break;
        case Workbench::ReadAllPart::ProgramPage: operation = &TFormConfigZudured::readProgramPage; break;
        case Workbench::ReadAllPart::Clock: operation = &TFormConfigZudured::ReadClockClick; break;
        case Workbench::ReadAllPart::Measurements: operation = &TFormConfigZudured::MReadMeasureClick; break;
        }
        steps.append({step.name, step.blocks, [this, operation, line = step.errorLine] {
                          (this->*operation)();
                          if (TransferError)
                              AddStatusLine(line);
                      }});
    }
    runCommand(QStringLiteral("Read All"), steps);
}
