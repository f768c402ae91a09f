# The two set-up commands for a new machine are `make demo` and `make test`; both install what they need.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_TSAN ?= build-tsan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)
CMAKE_GEN  := -G Ninja

.PHONY: all deps build test test-asan test-tsan test-fuzz fuzz-long demo bench soak format format-check \
        layer-check portable-check clean

all: build

deps:
	@bash scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Unit and integration tests on the normal build, then the core and integration tests again under
# ASan+UBSan, the threaded ones under TSan, and the fuzz targets over their committed corpus.
test: build format-check layer-check portable-check
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) test-asan test-tsan test-fuzz

# The parsers of outside input under libFuzzer (tests/fuzz/run.sh): test-fuzz replays the committed
# corpus (tests/fuzz/corpus/) in seconds; fuzz-long fuzzes each target for FUZZ_RUNS executions or
# FUZZ_SECONDS, whichever comes first, and merges what it found into that corpus.
FUZZ_SECONDS ?= 600
FUZZ_RUNS    ?= 10000000
test-fuzz: deps
	@bash tests/fuzz/run.sh $(BUILD_FUZZ) replay

fuzz-long: deps
	@bash tests/fuzz/run.sh $(BUILD_FUZZ) long $(FUZZ_SECONDS) $(FUZZ_RUNS)

test-asan: deps
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_SANITIZE=address \
	      -DLAUNCHER_CORE_ONLY=ON
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j $(JOBS) -L 'core|integration'

test-tsan: deps
	cmake -S . -B $(BUILD_TSAN) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DLAUNCHER_SANITIZE=thread \
	      -DLAUNCHER_CORE_ONLY=ON
	cmake --build $(BUILD_TSAN) -j $(JOBS)
	cd $(BUILD_TSAN) && ctest --output-on-failure -j $(JOBS) -L threaded

demo: build
	@bash demo/run.sh $(BUILD)

# Each hot path against a peer measured in the same run: the programs in bench/ (bench_*), then the
# whole-flow benchmarks (bench/*_bench.sh BUILD_DIR), which time what a game movie sees from inside it.
# Every one runs; the target fails when any of them failed, missed its goal or could not measure.
bench: build
	@status=0; \
	for b in $(BUILD)/bench/bench_*; do if [ -x "$$b" ]; then "$$b" || { echo "bench: $$b failed"; status=1; }; fi; done; \
	for s in bench/*_bench.sh; do bash "$$s" $(BUILD) || { echo "bench: $$s failed"; status=1; }; done; \
	exit $$status

# A long game session (10 minutes; SOAK_MINUTES=N for another length): memory and descriptors over time.
soak: build
	@bash bench/soak.sh $(BUILD)

format:
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format -i

format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs -r clang-format --dry-run --Werror

# Includes follow the layer table in scripts/layers.txt; the window toolkit stays inside platform/.
layer-check:
	@python3 scripts/check_layers.py

# The programs need only libraries every desktop has, and no newer glibc or libstdc++ than the table in
# scripts/portable.txt allows.
portable-check: build
	@python3 scripts/check_portable.py $(BUILD)/src/Launcher $(BUILD)/tools/launcher-tool

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_TSAN) $(BUILD_FUZZ)
