// kelpack: a setup folder packed from a tiny payload with a fake engine and library (minimal PE
// images made here, so the test needs no Windows build), its files checked byte for byte and
// the payload archive listed by 7zz; and the inputs it must refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/base/pe_image.h"
#include "engine/script/compiled_script.h"
#include "tests/unit/tools/tools_test_support.h"
#include "tools/common/file_io.h"
#include "tools/dfmc/form_compiler.h"
#include "tools/kelpack/child_process.h"
#include "tools/kelpack/kelpack_cli.h"

namespace kel::tools {
namespace {

namespace fs = std::filesystem;

// Packs a setup folder with kelpack from scratch inputs: a script, a payload tree with an empty
// folder, an installer database, a picture, a message table and fake engine and library images.
// SetUp writes these before each test and skips it when 7zz cannot be started, since the tests
// inspect archives with it. Pack runs RunKelpack with out/host as its home so default paths find
// out/win32, after clearing the captured output. The tests read results back byte for byte, list
// or extract archives with 7zz, and require that refusals leave no output. HaveSevenZip counts 7zz
// as present when running it with i starts at all.
bool HaveSevenZip() { return RunChildProcess({"7zz", "i"}, "").started; }

class KelpackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HaveSevenZip()) GTEST_SKIP() << "7zz (Debian package 7zip) is not installed";
        // The script's title and first statement are what LaysOutTheSetupFolder reads back:
        // Packed, Display Dialog and Welcome as parameter 1.
        Write("in/setup.kel", "@title Packed\nDisplay Dialog\n  | Welcome\n  | WIZARD\n  |\n  |\n");
        Write("in/payload/Welcome.dfm", "dialog bytes");
        Write("in/payload/sub/readme.txt", "read me");
        // An empty folder must still appear in the archive as its own entry.
        fs::create_directories(folder_ / "in/payload/empty");
        Write("in/product.msi", "fake installer database");
        Write("in/setup.bmp", "BM fake picture");
        // The message table is later appended to the library, so its CR LF bytes are compared
        // exactly.
        Write("in/messages.txt", "English\r\n1=Setup\r\n");
        Write("out/win32/kelstub.exe", test::FakePeImage());
        std::string library = test::FakePeImage();
        library[0x200] = 'L';  // tell the two images apart
        Write("out/win32/kel.lib", library);
    }

    // Creates parent folders first. An ASSERT inside a void helper returns only from the helper,
    // so the test itself goes on.
    void Write(const std::string& relative, const std::string& bytes) {
        fs::create_directories(fs::path(folder_ / relative).parent_path());
        ASSERT_TRUE(WriteWholeFile(folder_ / relative, bytes).ok);
    }
    // Uses EXPECT so a failed read is recorded while the caller still gets an empty string to
    // compare.
    std::string Read(const std::string& relative) {
        std::string error;
        auto bytes = ReadWholeFile(folder_ / relative, &error);
        EXPECT_TRUE(bytes) << error;
        return bytes.value_or("");
    }

    // kelpack as installed in <scratch>/out/host, so the defaults find out/win32.
    int Pack(std::vector<std::string> args) {
        // Clearing both streams makes each check see only this pack's output.
        out_.str("");
        err_.str("");
        return RunKelpack(args, folder_ / "out/host", out_, err_);
    }
    // Tests change these arguments by position: args[1] is the script, args[4] and args[5] are the
    // database option and path. Reordering this list breaks those tests.
    std::vector<std::string> Basic(const std::string& outFolder = "setup") {
        return {"--script", folder_ / "in/setup.kel",   "--payload", folder_ / "in/payload",
                "--msi",    folder_ / "in/product.msi", "-o",        folder_ / outFolder};
    }

    test::ScratchFolder folder_{"kelpack"};
    std::ostringstream out_;
    std::ostringstream err_;
};

// --name install renames the program, database and archive to install.*, while the picture keeps
// setup.bmp.
TEST_F(KelpackTest, LaysOutTheSetupFolder) {
    std::vector<std::string> args = Basic();
    args.insert(args.end(), {"--bmp", folder_ / "in/setup.bmp", "--messages",
                             folder_ / "in/messages.txt", "--name", "install"});
    ASSERT_EQ(Pack(args), 0) << err_.str();

    const std::string setup = Read("setup/install.exe");
    const std::string engine = Read("out/win32/kelstub.exe");
    // The setup program starts with the engine image byte for byte, and the compiled script
    // follows as appended data.
    ASSERT_EQ(setup.substr(0, engine.size()), engine);
    auto script = AppendedData(setup);
    ASSERT_TRUE(script);
    ScriptModel model;
    LoadScript(*script, model);
    EXPECT_EQ(model.projectTitle, "Packed");
    EXPECT_EQ(model.commands[0], "Display Dialog");
    EXPECT_EQ(model.GetStatementParameter(model.ids[0], 1), "Welcome");

    // The library is the original image followed by the message table, which AppendedData finds
    // again.
    EXPECT_EQ(Read("setup/kel.lib"), Read("out/win32/kel.lib") + Read("in/messages.txt"));
    EXPECT_EQ(AppendedData(Read("setup/kel.lib")), Read("in/messages.txt"));
    EXPECT_EQ(Read("setup/install.msi"), Read("in/product.msi"));
    EXPECT_EQ(Read("setup/setup.bmp"), Read("in/setup.bmp"));

    // -slt gives the detailed listing with Path and Method lines. The archive must hold each
    // payload entry, including the empty folder, compressed with LZMA2.
    const ChildResult listing =
        RunChildProcess({"7zz", "l", "-slt", folder_ / "setup/install.res"}, "");
    ASSERT_EQ(listing.exitCode, 0) << listing.output;
    for (const char* entry :
         {"Path = Welcome.dfm", "Path = sub/readme.txt", "Path = empty", "Method = LZMA2"}) {
        EXPECT_NE(listing.output.find(entry), std::string::npos) << entry << "\n" << listing.output;
    }
    // No path may contain the payload folder's own name.
    EXPECT_EQ(listing.output.find("payload"), std::string::npos) << "entries are folder-relative";
}

// Welcome.dfm leaves the payload so the dialogs folder may supply it (a clash is refused below).
// The text dialog is compiled into the archive: its warning is reported, yet packing succeeds.
TEST_F(KelpackTest, CompilesTheDialogsFolderIntoThePayload) {
    fs::remove(folder_ / "in/payload/Welcome.dfm");
    const std::string welcome =
        "object F: TPoolTemplate\n  object B: TButton\n    Tag = 1\n    Colour = 1\n  end\nend\n";
    Write("in/dialogs/Welcome.dfm", welcome);
    Write("in/dialogs/Finish.dfm",
          "object G: TPoolTemplate\n  object B: TButton\n    Tag = 1\n  end\nend\n");
    Write("in/dialogs/Finish.dfm.kelf", "IF (B.Tag = 1)  THEN  B.Enabled := True;\r\n");
    std::vector<std::string> args = Basic();
    args.insert(args.end(), {"--dialogs", folder_ / "in/dialogs"});
    ASSERT_EQ(Pack(args), 0) << err_.str();
    EXPECT_NE(err_.str().find("Welcome.dfm:4: warning: TButton has no property Colour"),
              std::string::npos)
        << err_.str();

    fs::create_directories(folder_ / "unpacked");
    const ChildResult unpack = RunChildProcess(
        {"7zz", "x", "-y", "-o" + (folder_ / "unpacked"), folder_ / "setup/setup.res"}, "");
    ASSERT_EQ(unpack.exitCode, 0) << unpack.output;
    EXPECT_EQ(Read("unpacked/sub/readme.txt"), "read me");
    const std::string binary = Read("unpacked/Welcome.dfm");
    ASSERT_FALSE(binary.empty());
    EXPECT_EQ(static_cast<unsigned char>(binary[0]), 0xFF);
    Diagnostics diagnostics;
    EXPECT_EQ(DecompileForm(binary, "Welcome.dfm", diagnostics), welcome);
    EXPECT_EQ(Read("unpacked/Welcome.dfm.kelf"), "") << "an empty event-code file is written";
    EXPECT_EQ(Read("unpacked/Finish.dfm.kelf"), "IF (B.Tag = 1)  THEN  B.Enabled := True;\r\n");
}

TEST_F(KelpackTest, RefusesBadDialogsBeforeWritingAnything) {
    // Each case rebuilds the dialogs folder with one file and packs to a cleared bad folder. Pack
    // must fail with the expected text and leave no setup.exe.
    const struct {
        const char* label;
        const char* file;
        const char* content;
        const char* expected;
    } cases[] = {
        {"unknown class", "A.dfm", "object F: TPoolTemplate\n  object X: TWidget\n  end\nend\n",
         "A.dfm:2: unknown control class TWidget"},
        {"syntax", "A.dfm", "object F: TPoolTemplate\n", "A.dfm:1: 'F' has no 'end'"},
        {"damaged binary", "A.dfm", "\xFF\x0A", "A.dfm: offset 0: Invalid stream format"},
        {"stray file", "notes.txt", "x", "notes.txt: not a dialog file"},
        {"same name as in the payload", "Welcome.dfm",
         "object F: TPoolTemplate\n  object B: TButton\n    Tag = 1\n  end\nend\n",
         "the dialogs folder has a file of this name too"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder_ / "in/dialogs");
        fs::remove_all(folder_ / "bad");
        Write(std::string("in/dialogs/") + c.file, c.content);
        std::vector<std::string> args = Basic("bad");
        args.insert(args.end(), {"--dialogs", folder_ / "in/dialogs"});
        EXPECT_EQ(Pack(args), 1);
        EXPECT_NE(err_.str().find(c.expected), std::string::npos) << err_.str();
        EXPECT_FALSE(fs::exists(folder_ / "bad/setup.exe"));
    }
}

// The first pack's appended data is the compiled script. Given back as --script, either alone or
// as the whole setup.exe, it must yield an identical setup program.
TEST_F(KelpackTest, TakesCompiledScriptsAndSetupProgramsAsTheScript) {
    ASSERT_EQ(Pack(Basic("first")), 0) << err_.str();
    const std::string first = Read("first/setup.exe");
    const std::string script(*AppendedData(first));

    Write("in/compiled.script", script);
    std::vector<std::string> args = Basic("second");
    args[1] = folder_ / "in/compiled.script";
    ASSERT_EQ(Pack(args), 0) << err_.str();
    EXPECT_EQ(Read("second/setup.exe"), first);

    args = Basic("third");
    args[1] = folder_ / "first/setup.exe";
    ASSERT_EQ(Pack(args), 0) << err_.str();
    EXPECT_EQ(Read("third/setup.exe"), first);
}

// The first pack leaves setup.msi and setup.bmp. The second swaps in --msp with no --bmp over a
// planted stale setup.res.
TEST_F(KelpackTest, RemovesFilesOfAnEarlierPackThatWouldChangeTheSetup) {
    std::vector<std::string> args = Basic();
    args.insert(args.end(), {"--bmp", folder_ / "in/setup.bmp"});
    ASSERT_EQ(Pack(args), 0) << err_.str();
    Write("in/update.msp", "fake patch");
    Write("setup/setup.res", "stale archive that 7zz would add to");
    args = Basic();
    args[4] = "--msp";
    args[5] = folder_ / "in/update.msp";
    ASSERT_EQ(Pack(args), 0) << err_.str();
    // With both beside it the engine would run as a patch with a stale database.
    EXPECT_FALSE(fs::exists(folder_ / "setup/setup.msi"));
    EXPECT_EQ(Read("setup/setup.msp"), "fake patch");
    // Without --bmp the earlier picture goes too, and each removal is reported on standard output.
    EXPECT_FALSE(fs::exists(folder_ / "setup/setup.bmp"));
    EXPECT_NE(out_.str().find("removed " + (folder_ / "setup/setup.msi")), std::string::npos);
    // The planted text is no archive, so a zero exit shows setup.res was made anew rather than
    // added to.
    const ChildResult listing = RunChildProcess({"7zz", "l", folder_ / "setup/setup.res"}, "");
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
}

TEST_F(KelpackTest, RefusesBadInputsBeforeWritingAnything) {
    Write("in/signed.exe", test::FakePeImage(32));
    Write("in/unstripped.exe", test::FakePeImage() + "COFF symbols");
    Write("in/tabled.lib", test::FakePeImage() + "English\r\n");
    Write("in/text.exe", "not a program");
    Write("in/broken.kel", "Comment\n@nonsense\n");
    const struct {
        const char* label;
        std::vector<std::string> replace;  // option, value: replaced or added
        std::string expected;              // part of the error output
    } cases[] = {
        {"missing payload", {"--payload", folder_ / "in/none"}, "payload folder not found"},
        {"missing database",
         {"--msi", folder_ / "in/none.msi"},
         "installer database (--msi or --msp) not found"},
        {"missing script", {"--script", folder_ / "in/none.kel"}, "script (--script) not found"},
        {"missing engine", {"--engine", folder_ / "in/none.exe"}, "engine (--engine) not found"},
        {"engine not a program", {"--engine", folder_ / "in/text.exe"}, "not a Windows program"},
        {"signed engine", {"--engine", folder_ / "in/signed.exe"}, "the engine is signed"},
        {"engine with data after its image",
         {"--engine", folder_ / "in/unstripped.exe"},
         "12 bytes follow the engine's image"},
        {"library with a table and more messages",
         {"--archive-lib", folder_ / "in/tabled.lib", "--messages", folder_ / "in/messages.txt"},
         "already carries a message table"},
        {"name with .exe", {"--name", "setup.EXE.x"}, "must not contain \".exe\""},
        {"name with a folder", {"--name", "a/b"}, "must be a plain file name"},
        {"output inside the payload",
         {"-o", folder_ / "in/payload/sub/refused"},
         "the output folder lies inside the payload folder"},
        {"script error",
         {"--script", folder_ / "in/broken.kel"},
         folder_ / "in/broken.kel" + ":2: unknown directive @nonsense"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = Basic("refused");
        // Pairs are taken two at a time: an option already in args gets its next element replaced,
        // others are appended with their value.
        for (std::size_t k = 0; k < c.replace.size(); k += 2) {
            auto at = std::find(args.begin(), args.end(), c.replace[k]);
            if (at == args.end()) {
                args.insert(args.end(), {c.replace[k], c.replace[k + 1]});
            } else {
                *(at + 1) = c.replace[k + 1];
            }
        }
        EXPECT_EQ(Pack(args), 1) << c.label;
        EXPECT_NE(err_.str().find(c.expected), std::string::npos) << c.label << ":\n" << err_.str();
        // Every refusal happens before the output folder is created.
        EXPECT_FALSE(fs::exists(folder_ / "refused")) << c.label;
    }
}

// A path that cannot be started and a program that starts but exits with 1 are reported
// differently. Neither may leave an archive behind.
TEST_F(KelpackTest, ReportsArchiverFailures) {
    std::vector<std::string> args = Basic();
    args.insert(args.end(), {"--7zz", folder_ / "no/such/7zz"});
    EXPECT_EQ(Pack(args), 1);
    EXPECT_NE(err_.str().find("kelpack: cannot run " + (folder_ / "no/such/7zz")),
              std::string::npos)
        << err_.str();

    args = Basic();
    args.insert(args.end(), {"--7zz", "false"});
    EXPECT_EQ(Pack(args), 1);
    EXPECT_NE(err_.str().find("kelpack: false failed (exit code 1)"), std::string::npos)
        << err_.str();
    EXPECT_FALSE(fs::exists(folder_ / "setup/setup.res"));
}

// A missing option value, an unknown option and both --msi and --msp all exit with 1. --help exits
// with 0 and prints usage on standard output.
TEST_F(KelpackTest, UsageMistakes) {
    EXPECT_EQ(Pack({"--script"}), 1);
    EXPECT_NE(err_.str().find("--script needs a value"), std::string::npos);
    EXPECT_EQ(Pack({"--colour", "red"}), 1);
    EXPECT_NE(err_.str().find("unknown option --colour"), std::string::npos);
    std::vector<std::string> both = Basic();
    both.insert(both.end(), {"--msp", folder_ / "in/product.msi"});
    EXPECT_EQ(Pack(both), 1);
    EXPECT_NE(err_.str().find("give one installer database"), std::string::npos);
    EXPECT_EQ(Pack({"--help"}), 0);
    EXPECT_NE(out_.str().find("usage: kelpack"), std::string::npos);
}

}  // namespace
}  // namespace kel::tools
