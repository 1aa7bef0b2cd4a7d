// The dump and render commands as the tool's main runs them: parsed by
// CLI11, the exit status left in the tool's exit code.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "inspect/render.h"
#include "inspect_commands.h"
#include "inspect_files.h"

namespace scodl::test {
namespace {

struct ToolRun {
    bool parsed = true; // false: CLI11 refused the command line
    int code = -1;
    std::string out;
    std::string err;
};

ToolRun Tool(std::vector<std::string> args) {
    CLI::App app{"scodl"};
    app.require_subcommand(1);
    ToolRun run;
    tool::AddInspectCommands(app, &run.code);
    args.insert(args.begin(), "scodl");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError&) {
        run.parsed = false;
    }
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = ::testing::TempDir() + "inspect-cmd-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(DumpCommand, ListsChecksAndPrintsJson) {
    const std::string good = WriteFile("good.scodl", SmallDrawing());
    ToolRun r = Tool({"dump", good});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("     780    4  filled polygon    outline 40, fill 40, 4 points\n"),
              std::string::npos)
        << r.out;

    r = Tool({"dump", "-v", good});
    EXPECT_NE(r.out.find("[3] 0, 1  flag 1"), std::string::npos) << r.out;

    r = Tool({"dump", "--json", good});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find(R"("name":"filled polygon")"), std::string::npos) << r.out;

    r = Tool({"dump", "--check", good});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");

    const std::string bad = WriteFile("bad.scodl", SmallDrawing().substr(0, 796));
    r = Tool({"dump", "--check", bad});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              bad + ": offset 780: polygon without its closing flag (filled polygon record)\n");

    r = Tool({"dump", ::testing::TempDir() + "inspect-cmd-missing.scodl"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
}

TEST(DumpCommand, UsageErrorsAreLeftToCli11) {
    const std::string good = WriteFile("usage.scodl", SmallDrawing());
    EXPECT_FALSE(Tool({"dump"}).parsed);
    EXPECT_FALSE(Tool({"dump", "--check", "--json", good}).parsed);
}

TEST(RenderCommand, WritesThePreviewWithItsOptions) {
    const std::string in = WriteFile("render.scodl", SmallDrawing());
    const std::string out = ::testing::TempDir() + "inspect-cmd-render.png";
    ToolRun r = Tool(
        {"render", in, "-o", out, "--size", "64", "--fit", "content", "--background", "white"});
    ASSERT_EQ(r.code, 0) << r.err;
    inspect::Surface png(cairo_image_surface_create_from_png(out.c_str()));
    ASSERT_EQ(cairo_surface_status(png.get()), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png.get()), 64);
    const uint32_t corner =
        *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png.get()));
    EXPECT_EQ(corner, 0xFFFFFFFFu);
}

TEST(RenderCommand, BadValuesExitWithTwo) {
    const std::string in = WriteFile("values.scodl", SmallDrawing());
    const std::string out = ::testing::TempDir() + "inspect-cmd-values.png";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"render", in, "-o", out, "--fit", "page"}, "--fit page"},
        {{"render", in, "-o", out, "--background", "#12"}, "--background #12"},
        {{"render", in, "-o", out, "--size", "0"}, "--size 0"},
        {{"render", in, "-o", out, "--size", "100000"}, "--size 100000"},
        {{"render", in, "-o", in + ".gif"}, "unknown format"},
    };
    for (const Case& c : cases) {
        const ToolRun r = Tool(c.args);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(Tool({"render", in}).parsed);
}

} // namespace
} // namespace scodl::test
