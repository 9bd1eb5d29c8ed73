# Thin front for CMake. `make run` builds only the program; `make test`
# builds and runs everything. The set-up step installs what is missing.
BUILD ?= build
SANBUILD ?= build-san
COVBUILD ?= build-cov
FUZZBUILD ?= build-fuzz
DIR ?= run
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

.PHONY: all configure run test shuffle sanitize fuzz coverage bench lint tidy format-check format install clean
MAKEFLAGS += --no-print-directory

all: configure
	@cmake --build $(BUILD) -j $(JOBS)

configure:
	@scripts/setup.sh $(SETUP)
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

# The data files, and the printer file of Alt-P, go to $(DIR).
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target korvanta
	@mkdir -p "$(DIR)"
	cd "$(DIR)" && "$(abspath $(BUILD))/korvanta"

test: SETUP = test
test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test program run directly, its tests in one process in a shuffled
# order: no test may lean on what another left behind. The seed changes
# daily and is printed; SEED=N repeats an order.
SEED ?= $(shell date +%y%j)
shuffle: all
	@echo "shuffle: --gtest_random_seed=$(SEED)"; failed=; \
	cd $(BUILD)/tests && for t in test_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] || continue; \
	  ./$$t --gtest_shuffle --gtest_random_seed=$(SEED) --gtest_brief=1 >$$t.shuffle.log 2>&1 || \
	    { tail -n 30 $$t.shuffle.log; failed="$$failed $$t"; }; \
	done; \
	if [ -n "$$failed" ]; then echo "shuffle: failed:$$failed (seed $(SEED))"; exit 1; fi; \
	echo "shuffle: all passed"

sanitize:
	@scripts/setup.sh test
	@cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_SANITIZE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS under ASan and UBSan (clang, libFuzzer).
fuzz:
	@scripts/setup.sh fuzz
	@CC=clang CXX=clang++ cmake -S tests/fuzz -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)
	@scripts/fuzz.sh $(FUZZBUILD) $(FUZZ_SECONDS)

# Line coverage of platform/, kit/, model/, app/, report/ and import/ by the whole test suite; the
# report is $(COVBUILD)/coverage/index.html.
coverage:
	@scripts/setup.sh test coverage
	@cmake -S . -B $(COVBUILD) -DCMAKE_BUILD_TYPE=Debug -DKV_COVERAGE=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(COVBUILD) -j $(JOBS)
	@find $(COVBUILD) -name '*.gcda' -delete
	@cd $(COVBUILD) && ctest -j $(JOBS) >ctest.log || { tail -n 40 ctest.log; exit 1; }
	@mkdir -p $(COVBUILD)/coverage
	@gcovr -r . --object-directory $(COVBUILD) -f 'platform/' -f 'kit/' -f 'model/' -f 'app/' -f 'report/' -f 'import/' \
	  -j $(JOBS) --html-details $(COVBUILD)/coverage/index.html --print-summary \
	  | grep -E '^(lines|functions):'

# The speed and memory figures; they are written to bench/RESULTS.md.
bench: SETUP = bench
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target kvbench
	@./$(BUILD)/bench/kvbench -o bench/RESULTS.md

# The style and the static checks CI runs.
lint: format-check tidy

# Every C++ file of the tree; hand-laid tables are fenced with
# `// clang-format off` and `// clang-format on`.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h'

format-check:
	@scripts/setup.sh lint
	@$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror || { echo "clang-format: run make format"; exit 1; }
	@echo "clang-format: clean"

format:
	@$(FORMAT_FILES) | xargs -0 clang-format -i

tidy: configure
	@scripts/setup.sh lint
	@git ls-files -z 'platform/*.cpp' 'kit/*.cpp' 'model/*.cpp' 'app/*.cpp' 'report/*.cpp' 'import/*.cpp' | \
	  xargs -0 run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) >$(BUILD)/tidy.log 2>&1 || \
	  { sed 's/\x1b\[[0-9;]*m//g' $(BUILD)/tidy.log | grep -E 'warning:|error:' -A3; exit 1; }
	@! sed 's/\x1b\[[0-9;]*m//g' $(BUILD)/tidy.log | grep -E 'warning:|error:' -A3
	@echo "clang-tidy: clean"

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(SANBUILD) $(COVBUILD) $(FUZZBUILD) build-clang
