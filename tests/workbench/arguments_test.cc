// The program's own arguments: a folder to start on, --help and --version
// printed before any window, and usage errors as the runner reports them.
#include <QProcess>
#include <QtTest>
#include <sstream>

#include "app/version.h"
#include "app/workbench/arguments.h"

using qv::app::ParseWorkbenchArguments;

// The first slot calls the parser in process, with string streams in place of the two outputs; the
// second starts the built program, because only a real process can show that --version needs no
// display.
class ArgumentsTest : public QObject {
  Q_OBJECT

 private slots:
  void ReadsTheFolderAndTheOptions() {
    // The texts out_starts and err_starts are compared as prefixes, so an empty one accepts
    // whatever was printed.
    struct Case {
      std::vector<std::string> args;
      std::string folder;
      bool finished;
      int status;
      std::string out_starts;
      std::string err_starts;
    };
    // The first argument is the program's name. A folder comes back ending in exactly one slash:
    // "/data/db" gains one, "db/" keeps its own. After "--" even "-odd" is a folder, not an
    // option.
    const Case cases[] = {
        {{"w"}, "", false, 0, "", ""},
        {{"w", "/data/db"}, "/data/db/", false, 0, "", ""},
        {{"w", "db/"}, "db/", false, 0, "", ""},
        {{"w", "--", "-odd"}, "-odd/", false, 0, "", ""},
        {{"w", "--help"}, "", true, 0, "usage: quorvane-workbench [FOLDER]\n", ""},
        {{"w", "-h"}, "", true, 0, "usage: quorvane-workbench [FOLDER]\n", ""},
        {{"w", "--version"},
         "",
         true,
         0,
         std::string("quorvane-workbench ") + qv::app::kVersion + "\n",
         ""},
        {{"w", "--bogus"},
         "",
         true,
         2,
         "",
         "quorvane-workbench: unknown option --bogus\n"},
        {{"w", "a", "b"}, "", true, 2, "", "quorvane-workbench: one folder only"},
        {{"w", "--quit-after"},
         "",
         true,
         2,
         "",
         "quorvane-workbench: --quit-after needs"},
    };
    for (const Case& c : cases) {
      std::ostringstream out;
      std::ostringstream err;
      const auto parsed = ParseWorkbenchArguments(c.args, out, err);
      const QByteArray what = QByteArray::fromStdString(c.args.back());
      QVERIFY2(parsed.finished == c.finished, what);
      QVERIFY2(parsed.exit_status == c.status, what);
      // The folder is compared only where the program would go on to open its window.
      if (!c.finished) QCOMPARE(parsed.folder, c.folder);
      // Searching backwards from position 0 can match only at the very start, which makes this a
      // starts-with test.
      QVERIFY2(out.str().rfind(c.out_starts, 0) == 0, what + ": " + out.str().c_str());
      QVERIFY2(err.str().rfind(c.err_starts, 0) == 0, what + ": " + err.str().c_str());
      if (c.status == 2) QVERIFY(err.str().find("--help") != std::string::npos);
    }
    std::ostringstream out, err;
    // The option takes seconds and the field holds milliseconds, fractions included: 1.5 becomes
    // 1500.
    QCOMPARE(
        ParseWorkbenchArguments({"w", "--quit-after", "1.5"}, out, err).quit_after_ms,
        1500);
    QVERIFY(ParseWorkbenchArguments({"w", "--dark", "/db"}, out, err).dark);
    QVERIFY(!ParseWorkbenchArguments({"w", "/db"}, out, err).dark);
  }

  void TheProgramPrintsWithoutADisplay() {
    // The macro is joined to the name as adjacent string literals, so it must itself be a literal
    // and bring its own trailing slash.
    const QString program = QUORVANE_APP_BUILD_DIR "quorvane-workbench";
    if (!QFile::exists(program)) QSKIP("the program is not built");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display and no platform plugin named, a program that set up Qt's GUI before looking
    // at --version would abort instead of printing.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(environment);
    process.start(program, {"--version"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardOutput(),
             QByteArray("quorvane-workbench ") + qv::app::kVersion + "\n");
    // A usage error is found once Qt has taken its own options.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // QProcess holds its own copy of the environment, so the inserted variable reaches the next
    // start only by setting it again.
    process.setProcessEnvironment(environment);
    process.start(program, {"--nonsense"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains(
        "quorvane-workbench: unknown option --nonsense\n"));
  }
};

QTEST_MAIN(ArgumentsTest)
#include "arguments_test.moc"
