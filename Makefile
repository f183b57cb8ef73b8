# The two commands: `make test` and `make demo`. Both install what is missing first.
BUILD_DIR ?= build
RELEASE_DIR ?= build/release
DEMO_DIR ?= build/demo
TSAN_DIR ?= build/tsan
PLAIN_DIR ?= build/plain
JOBS ?= $(shell nproc)
# The test build's compilers: clang compiles the sanitized libraries and tests in about three
# fifths of GCC's CPU time. TEST_CC=gcc TEST_CXX=g++ (with a fresh BUILD_DIR) builds it with GCC.
# The Release builds (demo, bench, vrptw) take the system's default compiler.
TEST_CC ?= clang
TEST_CXX ?= clang++
FUZZ_DIR ?= $(BUILD_DIR)/fuzz
FUZZ_SECONDS ?= 60
# The time-window benchmark files; VRPTW_TIME, when set, is every instance's wall time.
EVAL_DIR ?= ../shared/eval
VRPTW_DIR ?= $(BUILD_DIR)/vrptw

.PHONY: all deps configure build test tsan demo run bench vrptw fuzz fuzz-large format clean

all: build

deps:
	bash tools/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=$(TEST_CC) -DCMAKE_CXX_COMPILER=$(TEST_CXX)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The threaded tests under ThreadSanitizer, in a clang build of their own (not part of `test`).
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRV_TSAN=ON \
		-DTRV_BUILD_BENCH=OFF -DTRV_CHECK_HEADERS=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target trv_tsan_tests
	cd $(TSAN_DIR) && ctest -R '^tsan\.' --output-on-failure -j $(JOBS) --timeout 600

# The sample company planned headless: a program folder made anew in $(DEMO_DIR) (the program's
# files, samples/Program over them, samples/Demo as the company's folder, the matrix workers and
# the road-data tool beside the program), 24 s of search, or DEMO_GENERATIONS generations (the run
# that repeats exactly); then every output the save wrote is checked against the saved plan.
# Everything it writes, the desktop folders and the temporary files included, stays under
# $(DEMO_DIR), but for road data prepared into $(DEMO_DIR)/grafo.grf, which a new run keeps.
# Roads: DEMO_ROADS names a road data folder; else the "NodeGraphPath" of res/Config.ini is taken,
# else $(DEMO_DIR)/grafo.grf when it is there. With one, the demo's Config.ini gets that
# "NodeGraphPath" and "Euclidean=NO". DEMO_REGION=monaco makes the sample company on Monaco's
# places (tools/make-sample-company.py), to plan it on roads prepared from a Monaco extract.
DEMO_RUN_END = $(if $(DEMO_GENERATIONS),/G$(DEMO_GENERATIONS),/0.4)
# The program's environment in $(DEMO_DIR): its folder, and the desktop's folders inside it.
DEMO_ENV = TREVANTOR_HOME=$(abspath $(DEMO_DIR)) \
	XDG_CONFIG_HOME=$(abspath $(DEMO_DIR))/.desktop/config \
	XDG_DATA_HOME=$(abspath $(DEMO_DIR))/.desktop/share \
	XDG_STATE_HOME=$(abspath $(DEMO_DIR))/.desktop/state \
	XDG_CACHE_HOME=$(abspath $(DEMO_DIR))/.desktop/cache \
	TMPDIR=$(abspath $(DEMO_DIR))/.desktop/tmp \
	XDG_RUNTIME_DIR=$(abspath $(DEMO_DIR))/.desktop/runtime
DEMO_ROADS ?=
DEMO_REGION ?=
DEMO_KEPT_ROADS = $(DEMO_DIR).grafo.grf
# The road data the demo's Config.ini is given, as said above (a shell step of the recipes).
define DEMO_ROADS_SETUP
roads='$(if $(DEMO_ROADS),$(abspath $(DEMO_ROADS)))'; \
	[ -n "$$roads" ] || roads=$$(sed -n 's/^[[:space:]]*NodeGraphPath[[:space:]]*=[[:space:]]*//Ip' res/Config.ini | head -n 1); \
	if [ -z "$$roads" ] && [ -d $(DEMO_DIR)/grafo.grf ]; then roads=$(abspath $(DEMO_DIR))/grafo.grf; fi; \
	if [ -n "$$roads" ]; then \
		sed -i -e 's/^Euclidean=.*/Euclidean=NO/' -e "/^\[Configuration\]/a NodeGraphPath=$$roads" $(DEMO_DIR)/Config.ini; \
		echo "The demo plans on the road data in $$roads"; \
	fi
endef
demo: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRV_BUILD_TESTS=OFF -DTRV_BUILD_BENCH=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target trevantor trevantor-roads trevantor-matrix-worker \
		trevantor-check-outputs
	rm -rf $(DEMO_KEPT_ROADS)
	if [ -d $(DEMO_DIR)/grafo.grf ]; then mv $(DEMO_DIR)/grafo.grf $(DEMO_KEPT_ROADS); fi
	rm -rf $(DEMO_DIR)
	mkdir -p $(DEMO_DIR)/.desktop/tmp $(DEMO_DIR)/.desktop/runtime
	chmod 700 $(DEMO_DIR)/.desktop/runtime
	if [ -d $(DEMO_KEPT_ROADS) ]; then mv $(DEMO_KEPT_ROADS) $(DEMO_DIR)/grafo.grf; fi
	cp -R res/. $(DEMO_DIR)/
	cp -R samples/Program/. $(DEMO_DIR)/
	cp -R samples/Demo $(DEMO_DIR)/Demo
	cp $(RELEASE_DIR)/bin/trevantor-matrix-worker $(RELEASE_DIR)/bin/trevantor-roads $(DEMO_DIR)/
	$(if $(DEMO_REGION),/usr/bin/python3 tools/make-sample-company.py --region $(DEMO_REGION) $(DEMO_DIR) > /dev/null)
	$(DEMO_ROADS_SETUP)
	$(DEMO_ENV) $(RELEASE_DIR)/bin/trevantor /BATCH /Distribuciones+Meseta / / $(DEMO_RUN_END) /Demo.opt
	$(DEMO_ENV) $(RELEASE_DIR)/bin/trevantor-check-outputs --all $(DEMO_DIR) $(DEMO_DIR)/Demo.opt

# The window on the sample company (Empresa.ini names it) in the program folder `make demo`
# made, which `make demo` makes first when it is missing, so Demo.opt is there to open. The
# program's files are refreshed; the company's folder and the plans saved there stay.
run: deps
	$(if $(wildcard $(DEMO_DIR)/Demo.opt),,$(MAKE) demo)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target trevantor trevantor-roads trevantor-matrix-worker
	cp -R res/. $(DEMO_DIR)/
	cp -R samples/Program/. $(DEMO_DIR)/
	cp $(RELEASE_DIR)/bin/trevantor-matrix-worker $(RELEASE_DIR)/bin/trevantor-roads $(DEMO_DIR)/
	$(DEMO_ROADS_SETUP)
	$(DEMO_ENV) $(RELEASE_DIR)/bin/trevantor

# The benchmarks, timed in the Release build (`make test` only runs each program once, sanitized).
bench: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRV_BUILD_TESTS=OFF \
		-DTRV_BUILD_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target trv_benchmarks
	@for b in $(RELEASE_DIR)/bench/*/bench_*; do echo "== $$b"; $$b; done

# Plan quality on the benchmarks (Release): the 100-customer files at 1 s each on 8 threads, the
# 200 to 1,000-customer ones at 60 s, every instance's line, the summaries and a CSV per set in
# $(VRPTW_DIR). Fails when some plan is infeasible or leaves a customer out.
vrptw: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRV_BUILD_TESTS=OFF \
		-DTRV_BUILD_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target vrptw_runner
	mkdir -p $(VRPTW_DIR)
	status=0; \
	$(RELEASE_DIR)/bench/vrptw/vrptw_runner --time $(or $(VRPTW_TIME),1) --threads 8 \
		--csv $(VRPTW_DIR)/solomon.csv $(EVAL_DIR)/solomon || status=1; \
	$(RELEASE_DIR)/bench/vrptw/vrptw_runner --time $(or $(VRPTW_TIME),60) \
		--csv $(VRPTW_DIR)/homberger.csv $(EVAL_DIR)/homberger || status=1; \
	exit $$status

# Every fuzz target for FUZZ_SECONDS each, JOBS at a time, from a clang build of its own; new
# crashes, the grown corpora and the logs stay under $(FUZZ_DIR).
fuzz: deps
	cmake -S . -B $(FUZZ_DIR)/clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTRV_FUZZ=ON \
	  -DTRV_BUILD_TESTS=OFF -DTRV_BUILD_BENCH=OFF -DTRV_CHECK_HEADERS=OFF
	cmake --build $(FUZZ_DIR)/clang -j $(JOBS) --target trv_fuzz_targets
	bash tools/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(JOBS)

# Each parser over 64 MB of random bytes (made once, kept out of git): no crash, and a peak
# resident size within four times the input. The replay program comes from a build without the
# sanitizers, whose shadow memory and quarantine would swell the resident size.
fuzz-large: deps
	cmake -S . -B $(PLAIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRV_SANITIZE=OFF \
		-DTRV_BUILD_BENCH=OFF -DTRV_CHECK_HEADERS=OFF
	cmake --build $(PLAIN_DIR) -j $(JOBS) --target fuzz_replay
	bash tools/fuzz-large-input.sh $(PLAIN_DIR)

format:
	find src tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR)
