// Where the engine finds "vormask.cfg": in its working folder, else beside
// the program, as a GUI that starts it in a folder of its own needs; the
// found line says which file was read, and "default" still writes into the
// working folder. Each case runs a copy of the engine from a folder of its
// own, so that no other test sees a file beside the program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_process.h"
#include "test_support.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(ParamFileBesideProgram, WorkingFolderFirstThenBesideTheProgram) {
    struct Case {
        const char* what;
        bool in_working_folder;
        bool beside_program;
    };
    const Case cases[] = {
        {"only beside the program", false, true},
        {"in both places", true, true},
        {"in neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder program_folder("program");
        ASSERT_FALSE(program_folder.dir().empty());
        const std::string program = program_folder.path("vormask");
        std::error_code error;
        std::filesystem::copy_file(VORMASK_ENGINE_PATH, program, error);
        ASSERT_FALSE(error) << error.message();
        chmod(program.c_str(), 0755);
        const std::string beside_text = "lazy_eval_margin 123\n";
        if (c.beside_program) {
            std::ofstream(program_folder.path("vormask.cfg"), std::ios::binary) << beside_text;
        }

        EngineProcess engine(program);
        if (c.in_working_folder) {
            ASSERT_TRUE(engine.write_file("vormask.cfg", "lazy_eval_margin 77\n"));
        }
        ASSERT_TRUE(engine.start());
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.send("isready"));
        ASSERT_TRUE(engine.read_until("readyok", lines));
        const std::string start = joined(lines);
        if (c.in_working_folder) {
            EXPECT_NE(start.find("\nvormask.cfg found:\nlazy_eval_margin: 77\n"), std::string::npos) << start;
        } else if (c.beside_program) {
            EXPECT_NE(
                start.find("\n" + program_folder.path("vormask.cfg") + " found:\nlazy_eval_margin: 123\n"),
                std::string::npos)
                << start;
        } else {
            EXPECT_NE(start.find("\nvormask.cfg not found:\n"), std::string::npos) << start;
        }

        // "default" writes the values in force into the working folder and
        // reads that file; the one beside the program stays as it was.
        lines.clear();
        ASSERT_TRUE(engine.send("default"));
        ASSERT_TRUE(engine.send("isready"));
        ASSERT_TRUE(engine.read_until("readyok", lines));
        const std::string after = joined(lines);
        EXPECT_NE(after.find("vormask.cfg found:\n"), std::string::npos) << after;
        EXPECT_EQ(after.find(program_folder.dir()), std::string::npos) << after;
        const std::string written = engine.read_file("vormask.cfg");
        const char* margin = c.in_working_folder ? "\nlazy_eval_margin 77\n"
                             : c.beside_program  ? "\nlazy_eval_margin 123\n"
                                                 : "\nlazy_eval_margin 200\n";
        EXPECT_NE(written.find(margin), std::string::npos) << written;
        if (c.beside_program) {
            EXPECT_EQ(read_text(program_folder.path("vormask.cfg")), beside_text);
        }
        engine.send("quit");
        EXPECT_EQ(engine.wait_exit(), 0);
    }
}

}  // namespace
