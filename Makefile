# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
JOBS ?= $(shell nproc)

.PHONY: deps run test bench smoke clean format

deps:
	bash scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	./build/release/almacenario

smoke: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ./build/release/almacenario --smoke-test

test: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Every benchmark program (not the folders CMake generates beside them), stopping at the first failure.
bench: deps
	cmake --preset release -DALMACENARIO_BUILD_BENCH=ON
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bench/almacenario_bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; \
	done

.PHONY: package
package: deps
	cmake --preset package
	cmake --build --preset package -j $(JOBS)
	cpack --preset package

format:
	find src tests bench -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build

# The long reliability runs: 100 kills of a writer, 20 s of concurrent writers, the disk faults, and
# 10^6 executions of every fuzz target (clang and libclang-rt-14-dev, see docs/reliability.md).
# Figures go to build/reliability_figures.txt.
FUZZ_TARGETS = money scan_payload spreadsheet transfer_package
.PHONY: reliability
reliability: deps
	@command -v clang++ >/dev/null || { echo "clang++ missing: apt-get install clang libclang-rt-14-dev"; exit 1; }
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS) --target almacenario_reliability_tests
	rm -f build/reliability_figures.txt
	QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ALMACENARIO_CRASH_KILLS=100 \
		ALMACENARIO_CONCURRENT_MS=20000 ALMACENARIO_RELIABILITY_FIGURES=$(CURDIR)/build/reliability_figures.txt \
		./build/asan/tests/almacenario_reliability_tests
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS) --target $(addprefix almacenario_fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
		mkdir -p build/fuzz/corpus/$$t build/fuzz/artifacts && cp fuzz/corpus/$$t/* build/fuzz/corpus/$$t/ && \
		./build/fuzz/fuzz/almacenario_fuzz_$$t -runs=1000000 -timeout=5 -rss_limit_mb=2048 \
			-artifact_prefix=build/fuzz/artifacts/$$t- build/fuzz/corpus/$$t 2> build/fuzz/$$t.log || \
			{ tail -n 30 build/fuzz/$$t.log; exit 1; }; \
		echo "fuzz: $$t $$(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build/fuzz/$$t.log)" \
			| tee -a build/reliability_figures.txt; \
	done
	@cat build/reliability_figures.txt
