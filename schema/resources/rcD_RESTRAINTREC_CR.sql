CREATE TABLE IF NOT EXISTS "OVO2"."D_RESTRAINTREC"
(
    "KNO" integer NOT NULL,
    "RNO" integer NOT NULL,
    "DTM" timestamp with time zone NOT NULL,
    "KENTO" character varying(1000) COLLATE pg_catalog."default",
    "MEMBER" character varying(255) COLLATE pg_catalog."default",
    "RECTANTO" character varying(255) COLLATE pg_catalog."default",
    "DELKBN" integer,
    "INSID" character varying(24) COLLATE pg_catalog."default",
    "INSDTM" timestamp with time zone NOT NULL,
    "DELDTM" timestamp with time zone,
    CONSTRAINT "D_RESTRAINTREC_pkey" PRIMARY KEY ("KNO", "RNO")
)

TABLESPACE pg_default;

COMMENT ON TABLE "OVO2"."D_RESTRAINTREC"
    IS '身体拘束記録データ';
